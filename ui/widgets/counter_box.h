#pragma once
// The record counter ("#3 / 17"): the slot shown and the records of the
// load. It sits at the layout's place while its text fits there in the
// layout's font; a longer count takes the room around it, on two lines
// ("#93551" over "/ 200000"), set smaller where even that needs it.

#include <QFont>
#include <QLabel>
#include <QRect>
#include <QString>

namespace kvt::ui {

class CounterBox : public QLabel {
  Q_OBJECT

 public:
  explicit CounterBox(QWidget* parent = nullptr);

  // In the parent's pixels: the layout's place of the box, and the free
  // room around it that a long count may take.
  void SetPlaces(const QRect& layoutPlace, const QRect& room, const QFont& layoutFont);

  void Show(int value, int count);
  void Clear();
  // The counter on one line, however it is shown.
  const QString& Text() const { return oneLine_; }

 signals:
  // A click that selected nothing (while receiving, it follows the newest record).
  void Clicked();

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void Arrange();

  QRect layoutPlace_;
  QRect room_;
  QFont layoutFont_;
  QString oneLine_;
  QString twoLines_;
};

}  // namespace kvt::ui
