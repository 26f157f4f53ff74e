#pragma once
// The Info window: the program's name, version, picture and contacts.
// Modeless: the caller shows it with show().

#include <QDialog>

class QLabel;
class QShowEvent;

namespace kvt::ui {

class Info : public QDialog {
  Q_OBJECT

 public:
  explicit Info(QWidget* parent = nullptr);

 protected:
  // Centres the window every time it opens.
  void showEvent(QShowEvent* event) override;

 private:
  void BuildControls();
  void Load();

  QLabel* version_ = nullptr;
};

}  // namespace kvt::ui
