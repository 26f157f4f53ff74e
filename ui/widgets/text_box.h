#pragma once
// A one-line text box of the window that always shows its text whole: set
// in the layout's font, or a little smaller where the text would not fit.

#include <QFont>
#include <QLineEdit>
#include <QString>

namespace kvt::ui {

class TextBox : public QLineEdit {
  Q_OBJECT

 public:
  explicit TextBox(QWidget* parent = nullptr);

  // The font at the layout's size and scale.
  void SetLayoutFont(const QFont& font);
  // Shows `text` from its start, as a box that was never clicked does.
  void Show(const QString& text);
  // Shows the first of `texts` (most detailed first) that fits the box set
  // at least `smallest` times the layout's size; else the last one, as
  // small as it must be.
  void ShowFirstFitting(const QStringList& texts, double smallest);

  // Pixels the box has for its text without scrolling it.
  int TextRoom() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Fit();

  QFont layoutFont_;
};

}  // namespace kvt::ui
