// The window program: one decoding state for the whole run, the main window,
// and the log given on the command line loaded at start.

#include <QApplication>
#include <QCommandLineParser>
#include <QTimer>

#include "decoder/decoding_state.h"
#include "ui/form1.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("zevorin-kvt"));
  QApplication::setApplicationVersion(QStringLiteral("2.1"));

  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("ZEVORIN KVT Telemetry Decoder"));
  parser.addHelpOption();
  parser.addVersionOption();
  parser.addPositionalArgument(QStringLiteral("log"), QStringLiteral("A KISS log to load at start (optional)."),
                               QStringLiteral("[log]"));
  parser.process(app);

  kvt::DecodingState state;
  kvt::ui::Form1 form(state);
  form.show();

  const QStringList logs = parser.positionalArguments();
  if (!logs.isEmpty()) {
    const QString log = logs.first();
    QTimer::singleShot(0, &form, [&form, log] { form.LoadLog(log); });
  }
  return QApplication::exec();
}
