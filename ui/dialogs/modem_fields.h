#pragma once
// A modem's address in a dialog: its host, its TCP port and the KISS port to
// take frames from (all, or one). Made, laid out and read back alike by each
// dialog that chooses a modem; the dialog owns the fields.

#include <QString>

#include "ui/user_config.h"

class QComboBox;
class QFormLayout;
class QLineEdit;
class QWidget;

namespace kvt::ui {

class ModemFields {
 public:
  // The fields show `proposed`; their object names begin with `namePrefix`
  // ("ModemHost", "ModemPort", "KissPort" after it).
  ModemFields(const ModemAddress& proposed, QWidget* dialog, const QString& namePrefix);

  void AddTo(QFormLayout* form) const;
  // The host as the name service takes it: an IPv6 address without its brackets.
  ModemAddress Chosen() const;
  // A host that reads as one and a port number.
  bool Filled() const;

  QLineEdit* Host() const { return host_; }
  QLineEdit* Port() const { return port_; }

 private:
  QLineEdit* host_;
  QLineEdit* port_;
  QComboBox* kissPort_;
};

}  // namespace kvt::ui
