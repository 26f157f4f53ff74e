// File → Import Frames: an export becomes a log beside it, named after it,
// which is then loaded; a name that is taken is never replaced (the user
// chooses another one or cancels); what the import did is told.

#include <QAction>
#include <QTest>

#include <filesystem>

#include "import/export_line.h"
#include "tests/ui/reception_fixtures.h"

namespace kvt::ui {
namespace {

using namespace testing;

std::string Hex(const Bytes& bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (const std::uint8_t b : bytes) text += {kDigits[b >> 4], kDigits[b & 15]};
  return text;
}

// Two frames heard by two stations (the second twice), a bad line, given out of time order.
std::string Export() {
  return "2024-03-09 07:05:05|" + Hex(TelemetryAx25(2)) + "\r\n" +   //
         "2024-03-09 07:05:03|" + Hex(TelemetryAx25(1)) + "\r\n" +   //
         "2024-03-09 07:05:05|" + Hex(TelemetryAx25(2)) + "\r\n" +   //
         "2024-03-09 07:05:07|A4A6XY\r\n";
}

Bytes ExportAsLog() { return InLog(1709967903000, TelemetryAx25(1)) + InLog(1709967905000, TelemetryAx25(2)); }

}  // namespace

class ImportTest : public QObject {
  Q_OBJECT

  StartFolder folder_;
  testing::UserConfigFolder config_;

 private slots:
  void importWritesANewLogAndLoadsIt_data();
  void importWritesANewLogAndLoadsIt();
  void exportWithoutFramesWritesNothing();
};

void ImportTest::importWritesANewLogAndLoadsIt_data() {
  QTest::addColumn<bool>("taken");      // frames.kss exists
  QTest::addColumn<QString>("answer");  // the other name chosen then ("" = Cancel)
  QTest::addColumn<QString>("written"); // the log written ("" = none)
  QTest::newRow("the proposed name") << false << QString() << "frames.kss";
  QTest::newRow("taken: another name") << true << "other.kss" << "other.kss";
  QTest::newRow("taken: Cancel") << true << QString() << QString();
  QTest::newRow("taken: another taken name") << true << "frames.kss" << QString();
}

void ImportTest::importWritesANewLogAndLoadsIt() {
  QFETCH(bool, taken);
  QFETCH(QString, answer);
  QFETCH(QString, written);
  const LogFile exported("frames.2024-03-09.csv", fixtures::BytesOf(Export()));
  const std::string proposed = exported.Folder().File("frames.kss");
  if (taken) fixtures::WriteFile(proposed, fixtures::BytesOf("an earlier log"));
  ScriptedDialog files;
  files.frameExportAnswer = exported.Path();
  files.logToWriteAnswer = answer.isEmpty() ? QString() : QString::fromStdString(exported.Folder().File(answer.toStdString()));
  RecordedMessages messages;
  MainWindow window(&files, &messages);
  Find<QAction>(window, QStringLiteral("MenuFileImport"))->trigger();

  QVERIFY(files.filterShown.startsWith(QStringLiteral("Frame Exports (*.csv;*.txt)|")));
  QCOMPARE(files.logToWriteShown, taken ? 1 : 0);
  if (taken) {
    QCOMPARE(files.suggestionShown, QString::fromStdString(proposed));
    QCOMPARE(fixtures::ReadFile(proposed), std::string("an earlier log"));  // never replaced
  }
  if (written.isEmpty()) {
    QCOMPARE(window.RecordCount(), 0);
    QCOMPARE(messages.notices.size(), answer.isEmpty() ? 0 : 1);
    if (!answer.isEmpty()) QVERIFY2(messages.notices[0].contains(QStringLiteral("exists already")), qPrintable(messages.notices[0]));
    return;
  }
  const std::string log = exported.Folder().File(written.toStdString());
  const Bytes expected = ExportAsLog();
  QCOMPARE(fixtures::ReadFile(log), std::string(expected.begin(), expected.end()));
  QCOMPARE(window.LogPath(), log);
  QCOMPARE(window.RecordCount(), 2);
  QCOMPARE(BoxText(window, QStringLiteral("Text4")), QString::fromStdString(log));
  QVERIFY(std::filesystem::exists(exported.Folder().File(written.section(u'.', 0, 0).toStdString() + ".tlm")));
  const std::string_view problem = kvt::LineProblemText(kvt::LineProblem::NotHex);
  QCOMPARE(messages.notices, QStringList{QStringLiteral("2 frames imported from frames.2024-03-09.csv into %1, 1 duplicate "
                                                        "dropped, 1 line not read (line 4: %2).")
                                             .arg(written, QString::fromUtf8(problem.data(), problem.size()))});
}

void ImportTest::exportWithoutFramesWritesNothing() {
  const LogFile exported("frames.csv", fixtures::BytesOf("time|frame\r\n2024-03-09 07:05:07|A4A\r\n"));
  ScriptedDialog files;
  files.frameExportAnswer = exported.Path();
  RecordedMessages messages;
  MainWindow window(&files, &messages);
  Find<QAction>(window, QStringLiteral("MenuFileImport"))->trigger();

  QVERIFY(!std::filesystem::exists(exported.Folder().File("frames.kss")));
  QCOMPARE(messages.notices.size(), 1);
  QVERIFY2(messages.notices[0].startsWith(QStringLiteral("Nothing imported: no line of frames.csv holds a frame (1 line not read (line 2: ")),
           qPrintable(messages.notices[0]));
}

}  // namespace kvt::ui

QTEST_MAIN(kvt::ui::ImportTest)
#include "import_test.moc"
