#pragma once
// The sixteen status bits over the time the trend charts show, one row a
// bit (status 1 bits 7–0, then status 2 bits 7–0, as the main window lists
// them), one column a pixel: dark where the bit was set in every record of
// that pixel, light where in some, empty where in none, blank where no record.

#include <QString>
#include <QWidget>

#include <cstdint>
#include <vector>

#include "ui/mission/trend_data.h"

namespace kvt::ui {

class StatusTimeline : public QWidget {
  Q_OBJECT

 public:
  explicit StatusTimeline(QWidget* parent = nullptr);

  // Where the time axis lies in x (pixels from the left) and what it spans (seconds UTC).
  void SetAxis(int left, int width, double fromSeconds, double toSeconds);
  // The records' bits; `message` instead when there are none to show (too many records).
  void SetSamples(std::vector<StatusSample> samples, const QString& message);

  // How much room the row names take on the left.
  int LabelWidth() const;

  // Per column: bit `row` (0: status 1 bit 7 … 15: status 2 bit 0) set in some / in all of its records.
  enum class Cell { NoRecord, Clear, SetInSome, SetInAll };
  Cell CellAt(int row, int column) const;
  int Columns() const { return width_; }
  const QString& Message() const { return message_; }
  static QString RowName(int row);

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int RowHeight() const;
  void Recount();

  int left_ = 0;
  int width_ = 0;
  double from_ = 0;
  double to_ = 1;
  std::vector<StatusSample> samples_;
  QString message_;
  // Per column: bits set in any record, bits set in all, whether any record.
  struct Column {
    std::uint16_t any = 0;
    std::uint16_t all = 0xFFFF;
    bool records = false;
  };
  std::vector<Column> columns_;
};

}  // namespace kvt::ui
