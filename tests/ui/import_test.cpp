// File → Import Frames: an export becomes a log beside it, named after it,
// which is then loaded; a name that is taken is never replaced (the user
// chooses another one or cancels); what the import did is told.

#include <QAction>
#include <QTest>

#include <sys/stat.h>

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
  void reportsNeverReplaceTheExport();
  void exportWithoutFramesWritesNothing();
  void devicesAndFifosAreNotRead();
};

void ImportTest::importWritesANewLogAndLoadsIt_data() {
  QTest::addColumn<bool>("taken");             // frames-imported.kss exists
  QTest::addColumn<QStringList>("answers");    // the names chosen in turn ("" = Cancel)
  QTest::addColumn<QStringList>("suggested");  // the names the dialog proposed in turn
  QTest::addColumn<QString>("written");        // the log written ("" = none)
  QTest::newRow("the proposed name") << false << QStringList{} << QStringList{} << "frames-imported.kss";
  QTest::newRow("taken: the free name proposed") << true << QStringList{"frames-imported-2.kss"}
                                                 << QStringList{"frames-imported-2.kss"} << "frames-imported-2.kss";
  QTest::newRow("taken: another name") << true << QStringList{"other.kss"} << QStringList{"frames-imported-2.kss"}
                                       << "other.kss";
  QTest::newRow("taken: Cancel") << true << QStringList{""} << QStringList{"frames-imported-2.kss"} << QString();
  QTest::newRow("taken: a taken name, then a free one")
      << true << QStringList{"frames-imported.kss", "other.kss"}
      << QStringList{"frames-imported-2.kss", "frames-imported-2.kss"} << "other.kss";
  QTest::newRow("taken: a taken name, then Cancel")
      << true << QStringList{"frames-imported.kss", ""} << QStringList{"frames-imported-2.kss", "frames-imported-2.kss"}
      << QString();
}

void ImportTest::importWritesANewLogAndLoadsIt() {
  QFETCH(bool, taken);
  QFETCH(QStringList, answers);
  QFETCH(QStringList, suggested);
  QFETCH(QString, written);
  // Exported as frames.csv: the report of frames.kss would be the export itself.
  const LogFile exported("frames.csv", fixtures::BytesOf(Export()));
  const std::string proposed = exported.Folder().File("frames-imported.kss");
  if (taken) fixtures::WriteFile(proposed, fixtures::BytesOf("an earlier log"));
  ScriptedDialog files;
  files.frameExportAnswer = exported.Path();
  const auto inFolder = [&](const QString& name) {
    return name.isEmpty() ? QString() : QString::fromStdString(exported.Folder().File(name.toStdString()));
  };
  for (const QString& answer : answers) files.logToWriteAnswers << inFolder(answer);
  RecordedMessages messages;
  MainWindow window(&files, &messages);
  Find<QAction>(window, kImportCommand)->trigger();

  QVERIFY(files.filterShown.startsWith(QStringLiteral("Frame Exports (*.csv;*.txt;*.json)|")));
  QStringList suggestedPaths;
  for (const QString& name : suggested) suggestedPaths << inFolder(name);
  QCOMPARE(files.suggestionsShown, suggestedPaths);
  QCOMPARE(fixtures::ReadFile(exported.Path().toStdString()), Export());  // the export is never written
  if (taken) QCOMPARE(fixtures::ReadFile(proposed), std::string("an earlier log"));  // never replaced
  if (written.isEmpty()) {
    QCOMPARE(window.RecordCount(), 0);
    QCOMPARE(messages.notices, QStringList{});  // the user cancelled: nothing to tell
    return;
  }
  const std::string log = exported.Folder().File(written.toStdString());
  const Bytes expected = ExportAsLog();
  QCOMPARE(fixtures::ReadFile(log), std::string(expected.begin(), expected.end()));
  QCOMPARE(window.LogPath(), log);
  QCOMPARE(window.RecordCount(), 2);
  QCOMPARE(BoxText(window, kPathBox), QString::fromStdString(log));
  QVERIFY(std::filesystem::exists(exported.Folder().File(written.section(u'.', 0, 0).toStdString() + ".tlm")));
  const std::string_view problem = kvt::LineProblemText(kvt::LineProblem::NotHex);
  QCOMPARE(messages.notices, QStringList{QStringLiteral("2 frames imported from frames.csv into %1, 1 duplicate "
                                                        "dropped, 1 line not read (line 4: %2).")
                                             .arg(written, QString::fromUtf8(problem.data(), problem.size()))});
}

// A log whose reports would be the export: no report is written over it.
void ImportTest::reportsNeverReplaceTheExport() {
  const LogFile exported("frames.csv", fixtures::BytesOf(Export()));
  ScriptedDialog files;
  files.frameExportAnswer = exported.Path();
  files.logToWriteAnswers << QString::fromStdString(exported.Folder().File("frames.kss"));
  fixtures::WriteFile(exported.Folder().File("frames-imported.kss"), fixtures::BytesOf("taken"));
  fixtures::WriteFile(exported.Folder().File("frames-imported-2.kss"), fixtures::BytesOf("taken"));
  RecordedMessages messages;
  MainWindow window(&files, &messages);
  Find<QAction>(window, kImportCommand)->trigger();

  // The dialog proposed the first free name; frames.kss was chosen all the same.
  QCOMPARE(files.suggestionsShown, QStringList{QString::fromStdString(exported.Folder().File("frames-imported-3.kss"))});
  QCOMPARE(window.RecordCount(), 2);
  QCOMPARE(fixtures::ReadFile(exported.Path().toStdString()), Export());
  QVERIFY(!std::filesystem::exists(exported.Folder().File("frames.tlm")));
  QVERIFY2(messages.notices.size() == 2 && messages.notices[0].contains(QStringLiteral("a file this run reads")),
           qPrintable(messages.notices.join(u'\n')));
}

void ImportTest::exportWithoutFramesWritesNothing() {
  const LogFile exported("frames.csv", fixtures::BytesOf("time|frame\r\n2024-03-09 07:05:07|A4A\r\n"));
  ScriptedDialog files;
  files.frameExportAnswer = exported.Path();
  RecordedMessages messages;
  MainWindow window(&files, &messages);
  Find<QAction>(window, kImportCommand)->trigger();

  QVERIFY(!std::filesystem::exists(exported.Folder().File("frames-imported.kss")));
  QCOMPARE(messages.notices.size(), 1);
  QVERIFY2(messages.notices[0].startsWith(QStringLiteral("Nothing imported: no line of frames.csv holds a frame (1 line not read (line 2: ")),
           qPrintable(messages.notices[0]));
}

// The import runs in the window's thread: a device or a FIFO, which may
// never end, is refused at once.
void ImportTest::devicesAndFifosAreNotRead() {
  const LogFile exported("frames.csv", fixtures::BytesOf(Export()));
  const std::string fifo = exported.Folder().File("fifo.csv");
  QCOMPARE(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& path : {std::string("/dev/zero"), fifo}) {
    ScriptedDialog files;
    files.frameExportAnswer = QString::fromStdString(path);
    RecordedMessages messages;
    MainWindow window(&files, &messages);
    Find<QAction>(window, kImportCommand)->trigger();

    QCOMPARE(messages.notices, QStringList{QStringLiteral("Nothing imported: %1 is not a regular file.").arg(QString::fromStdString(path))});
    QCOMPARE(window.RecordCount(), 0);
  }
  QVERIFY(!std::filesystem::exists(exported.Folder().File("fifo-imported.kss")));
}

}  // namespace kvt::ui

QTEST_MAIN(kvt::ui::ImportTest)
#include "import_test.moc"
