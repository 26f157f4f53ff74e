#pragma once
// Settings → Limits…: the limits of limits.ini, read when the window starts,
// edited in the limits dialog; whoever marks values follows LimitsChanged.

#include <QObject>
#include <QString>

#include "limits/channel_limits.h"

class QAction;
class QWidget;

namespace kvt::ui {

class LimitsCommand : public QObject {
  Q_OBJECT

 public:
  // Reads the limits of `path` ("" for the usual limits.ini); `action` opens the dialog over `window`.
  LimitsCommand(QAction* action, QWidget* window, QString path = {});

  const kvt::Limits& Current() const { return limits_; }
  // Why the file could not be read at the start, or "".
  const QString& ReadProblem() const { return readProblem_; }

 signals:
  void LimitsChanged(const kvt::Limits& limits);

 private:
  void Edit();

  QWidget* window_;
  QString path_;
  kvt::Limits limits_;
  QString readProblem_;
};

}  // namespace kvt::ui
