#pragma once
// Who heard what goes into the mission archive: the station's own call sign
// (asked the first time a log or a reception goes in, and remembered), or
// the station that recorded a log of another station ("" when unknown). A
// call sign is one word; the station's own cannot be left empty.

#include <QDialog>
#include <QString>

class QDialogButtonBox;
class QLineEdit;

namespace kvt::ui {

class StationDialog : public QDialog {
  Q_OBJECT

 public:
  enum class Question {
    OwnCallsign,  // this station's call sign, proposing `text`
    LogStation,   // whose log `text` (a file name) is
  };

  StationDialog(Question question, const QString& text, QWidget* parent = nullptr);

  // The call sign typed, without surrounding blanks.
  QString Callsign() const;

 private:
  void CheckTyped();

  Question question_;
  QLineEdit* callsign_ = nullptr;
  QDialogButtonBox* buttons_ = nullptr;
};

}  // namespace kvt::ui
