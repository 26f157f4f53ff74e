#pragma once
// "Limits…": the red and yellow limits of each channel (limits.ini), a grid
// of seven channels by red low, yellow low, yellow high and red high, each
// empty for no limit, the unit beside. OK checks that the limits given run
// red low <= yellow low <= yellow high <= red high and writes the file
// (beside it first, then renamed over it, its comments kept); a limit or file
// that cannot be taken is said in the dialog, which stays open.

#include <QDialog>
#include <QLocale>
#include <QString>

#include <array>
#include <string>

#include "limits/channel_limits.h"

class QLabel;
class QLineEdit;

namespace kvt::ui {

// The limits of the file at `path`: none when there is no file; a message
// (and no limits) when it cannot be read.
kvt::Limits ReadLimitsFile(const QString& path, QString* error = nullptr);

class LimitsDialog : public QDialog {
  Q_OBJECT

 public:
  // Numbers are shown and typed as `locale` writes them (see typed_number.h).
  // OK writes `path` ("" for the usual limits.ini).
  LimitsDialog(const kvt::Limits& limits, QWidget* parent = nullptr, QString path = {}, QLocale locale = {});

  // The limits as written, once accepted.
  const kvt::Limits& ChosenLimits() const { return limits_; }
  QLineEdit* Field(int channel, int field) const { return fields_[channel][field]; }
  // What is wrong with the limits typed or the file, "" when nothing.
  QString Problem() const;

  void accept() override;

  static constexpr int kFieldCount = 4;  // red low, yellow low, yellow high, red high

 private:
  // The typed limits, or a message naming the channel.
  bool Read(kvt::Limits& limits, QString& problem) const;
  QString Save(const kvt::Limits& limits) const;

  QString path_;
  QLocale locale_;
  std::string decimalMark_;
  kvt::Limits limits_;
  std::array<std::array<QLineEdit*, kFieldCount>, kChannelCount> fields_{};
  QLabel* problem_ = nullptr;
};

}  // namespace kvt::ui
