#pragma once
// Settings → Receive During Passes…: whether the window receives on its own
// during the satellite's passes, from which modem (as File → Receive from
// Modem… remembers it), into which folder, and from which culmination up.

#include <QDialog>
#include <QString>

#include <optional>

#include "ui/dialogs/modem_fields.h"
#include "ui/user_config.h"

class QCheckBox;
class QDialogButtonBox;
class QDoubleSpinBox;
class QLineEdit;

namespace kvt::ui {

struct PassReceptionChoice {
  bool on = false;
  ModemAddress modem;
  QString folder;  // each pass into FOLDER/YYYY-MM-DD-HHMM.kss (its rise, UTC)
  double minElevationDeg = 10;

  // As the user's settings have it.
  static PassReceptionChoice Remembered();
  void Remember() const;
};

class PassReceptionDialog : public QDialog {
  Q_OBJECT

 public:
  explicit PassReceptionDialog(const PassReceptionChoice& proposed, QWidget* parent = nullptr);

  PassReceptionChoice Choice() const;

 private:
  void CheckFilled();

  QCheckBox* on_ = nullptr;
  std::optional<ModemFields> modem_;  // made in the constructor, after the switch
  QLineEdit* folder_ = nullptr;
  QDoubleSpinBox* minElevation_ = nullptr;
  QDialogButtonBox* buttons_ = nullptr;
};

}  // namespace kvt::ui
