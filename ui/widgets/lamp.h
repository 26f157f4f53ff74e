#pragma once
// A status lamp: a small rectangle filled with one colour and outlined in black.

#include <QColor>
#include <QWidget>

namespace kvt::ui {

// A lamp that shows no bit: no record is shown.
inline const QColor kUnlitLamp(Qt::black);

class Lamp : public QWidget {
  Q_OBJECT
  Q_PROPERTY(QColor fillColor READ FillColor WRITE SetFillColor)

 public:
  explicit Lamp(QWidget* parent = nullptr);

  QColor FillColor() const { return fill_; }
  void SetFillColor(const QColor& colour);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor fill_ = kUnlitLamp;
};

}  // namespace kvt::ui
