#pragma once
// "Share Frames…": where received frames go (a telemetry database's URL), for
// which satellite (its NORAD number), and who and where the receiving
// station is (call sign, position). Sending can be switched on only once
// all of it is filled in (kvt::ShareSettings::Ready); only frames received
// from a modem are ever sent, never those of a log opened from a file.

#include <QDialog>

#include "share/share_settings.h"

class QCheckBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;

namespace kvt::ui {

class ShareDialog : public QDialog {
  Q_OBJECT

 public:
  explicit ShareDialog(const kvt::ShareSettings& settings, QWidget* parent = nullptr);

  // What the fields say; sending on only when the rest is Ready().
  kvt::ShareSettings Settings() const;

 private:
  // The fields as typed, sending aside, and what is wrong with the position ("" when nothing).
  kvt::ShareSettings Typed(QString* positionProblem = nullptr) const;
  void CheckFilled();

  QLineEdit* url_ = nullptr;
  QLineEdit* norad_ = nullptr;
  QLineEdit* callsign_ = nullptr;
  QLineEdit* position_ = nullptr;
  QCheckBox* sending_ = nullptr;
  QLabel* note_ = nullptr;
};

}  // namespace kvt::ui
