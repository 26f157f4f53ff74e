#pragma once
// The Info window: the program's name, version, picture and contacts.
// Modeless: the caller shows it with show().

#include <QDialog>

class QLabel;
class QShowEvent;

namespace kvt::ui {

class InfoWindow : public QDialog {
  Q_OBJECT

 public:
  explicit InfoWindow(QWidget* parent = nullptr);

 protected:
  // Centres the window every time it opens.
  void showEvent(QShowEvent* event) override;

 private:
  void BuildControls();
  void ShowVersion();

  QLabel* version_ = nullptr;
};

}  // namespace kvt::ui
