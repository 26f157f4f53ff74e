// The real window program, started offscreen on a log given as its argument:
// it opens the log at start, writes the reports and, with --quit-after-load,
// ends by itself. Its reports are byte for byte the command line's.

#include <QProcess>
#include <QTest>

#include <filesystem>
#include <set>
#include <string>

#include "archive/archive_store.h"
#include "tests/ui/window_fixtures.h"

namespace kvt::ui {
namespace {

using namespace testing;

struct Run {
  int exitCode = -1;
  QString errors;
};

Run Start(const QString& program, const QStringList& arguments, const std::filesystem::path& folder) {
  QProcess process;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  process.setProcessEnvironment(environment);
  process.setWorkingDirectory(QString::fromStdString(folder.string()));
  process.start(program, arguments);
  if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit) {
    process.kill();
    process.waitForFinished();
    return {};
  }
  return {process.exitCode(), QString::fromLocal8Bit(process.readAllStandardError())};
}

// The stations named as having heard the records of `store`.
std::set<std::string> StationsNamed(kvt::ArchiveStore& store) {
  std::set<std::string> named;
  store.ForEachRecord({}, true, [&named](const kvt::ArchivedRecord& record) {
    named.insert(record.stations.begin(), record.stations.end());
    return true;
  });
  return named;
}

const QString kWindowProgram = QStringLiteral(KVT_BINARY_DIR "/zevorin-kvt");
const QString kCommandLine = QStringLiteral(KVT_BINARY_DIR "/zevorin-kvt-decode");

}  // namespace

class WindowProgramTest : public QObject {
  Q_OBJECT

  testing::UserConfigFolder config_;  // the programs started inherit it

 private slots:
  void writesTheReportsOfTheLogGiven();
  void unreadableLogEndsWithStatusTwo();
  void logNameThatIsNoUtf8();
  void archiveGivenForTheRun();
  void archivePathThatIsNoUtf8();
  void helpAndVersionWithoutADisplay_data();
  void helpAndVersionWithoutADisplay();
};

void WindowProgramTest::writesTheReportsOfTheLogGiven() {
  const LogFile log("pass.kss", ThreeRecordLog());
  fixtures::WriteFile(log.Folder().File("varkvt.ini"), fixtures::BytesOf("AB1CD\r\n"));
  const Run window = Start(kWindowProgram, {QStringLiteral("--quit-after-load"), log.Path()}, log.Folder().Path());
  QCOMPARE(window.exitCode, 0);
  QCOMPARE(window.errors.count(QStringLiteral("zevorin-kvt:")), 0);
  const std::string report = fixtures::ReadFile(log.Folder().File("pass.tlm"));
  const std::string csv = fixtures::ReadFile(log.Folder().File("pass.csv"));
  QCOMPARE(Count(report, "EDAC               :"), 3);
  QCOMPARE(Count(csv, ",AB1CD,"), 3);

  // The command line, given the same comment, writes the same bytes.
  if (!std::filesystem::exists(kCommandLine.toStdString())) QSKIP("the command-line decoder is not built");
  const LogFile copy("pass.kss", ThreeRecordLog());
  const Run commandLine =
      Start(kCommandLine, {QStringLiteral("--comment"), QStringLiteral("AB1CD"), copy.Path()}, copy.Folder().Path());
  QCOMPARE(commandLine.exitCode, 0);
  QCOMPARE(fixtures::ReadFile(copy.Folder().File("pass.tlm")), report);
  QCOMPARE(fixtures::ReadFile(copy.Folder().File("pass.csv")), csv);
}

void WindowProgramTest::unreadableLogEndsWithStatusTwo() {
  const StartFolder folder;
  const QString missing = QString::fromStdString(folder.File("missing.kss"));
  const Run window = Start(kWindowProgram, {QStringLiteral("--quit-after-load"), missing}, folder.Path());
  QCOMPARE(window.exitCode, 2);
  QVERIFY2(window.errors.contains(missing), qPrintable(window.errors));
}

void WindowProgramTest::logNameThatIsNoUtf8() {
  const LogFile log("lat\xe9.kss", ThreeRecordLog());  // Latin-1 "latin"
  // The shell hands the name's bytes on as they are; a QString could not hold them.
  const QString script = QStringLiteral("exec \"$0\" --quit-after-load \"$(printf '%s/lat\\351.kss' \"$1\")\"");
  const Run window = Start(QStringLiteral("/bin/sh"),
                           {QStringLiteral("-c"), script, kWindowProgram, QString::fromStdString(log.Folder().Path())},
                           log.Folder().Path());
  QVERIFY2(window.exitCode == 0, qPrintable(window.errors));
  QCOMPARE(Count(fixtures::ReadFile(log.Folder().File("lat\xe9.csv")), "\r\n"), 4);
}

// --archive PATH: the log goes into that archive, not into the one of the settings.
// Nobody is asked for the station's call sign, and none is made up: not the
// comment, which a second start finds holding the placeholder.
void WindowProgramTest::archiveGivenForTheRun() {
  const testing::UserConfigFolder config(testing::UserConfigFolder::kNoStationYet);  // no archive yet
  const LogFile log("pass.kss", ThreeRecordLog());
  fixtures::WriteFile(log.Folder().File("varkvt.ini"), fixtures::BytesOf("QX7ZZ\r\n"));
  const std::string archive = log.Folder().File("mission.sqlite");
  const Run window = Start(kWindowProgram,
                           {QStringLiteral("--quit-after-load"), QStringLiteral("--archive"),
                            QString::fromStdString(archive), log.Path()},
                           log.Folder().Path());
  QVERIFY2(window.exitCode == 0, qPrintable(window.errors));
  kvt::OpenedArchive opened = kvt::ArchiveStore::Open(archive, kvt::OpenMode::ReadOnly);
  QVERIFY2(opened.store, opened.error.c_str());
  kvt::ArchiveStats stats;
  QCOMPARE(opened.store->Stats(stats), std::string());
  QCOMPARE(stats.records, 3u);
  QCOMPARE(StationsNamed(*opened.store), std::set<std::string>());
  QVERIFY(!std::filesystem::exists(config.ArchivePath()));

  // A call sign the user gave is the station's, without a question.
  std::filesystem::create_directories(std::filesystem::path(config.Path()) / "zevorin-kvt");
  fixtures::WriteFile(config.Path() + "/zevorin-kvt/window.conf", fixtures::BytesOf("[Station]\nCallsign=DL1ABC\n"));
  const LogFile other("other.kss", UntimedLog(2));
  const Run again = Start(kWindowProgram,
                          {QStringLiteral("--quit-after-load"), QStringLiteral("--archive"),
                           QString::fromStdString(archive), other.Path()},
                          other.Folder().Path());
  QVERIFY2(again.exitCode == 0, qPrintable(again.errors));
  QCOMPARE(StationsNamed(*opened.store), std::set<std::string>{"DL1ABC"});

  const Run withoutPath = Start(kWindowProgram, {QStringLiteral("--quit-after-load"), log.Path(), QStringLiteral("--archive")},
                                log.Folder().Path());
  QVERIFY(withoutPath.exitCode != 0);  // a usage error, told
  QVERIFY2(withoutPath.errors.contains(QStringLiteral("archive")), qPrintable(withoutPath.errors));
}

// --archive with a folder whose name is no UTF-8: the archive is made there,
// under the very bytes given, in either form of the option.
void WindowProgramTest::archivePathThatIsNoUtf8() {
  const testing::UserConfigFolder config;
  const LogFile log("pass.kss", ThreeRecordLog());
  for (const QString& option : {QStringLiteral("--archive "), QStringLiteral("--archive=")}) {
    const std::string folder = log.Folder().File(option.endsWith(u'=') ? "joined-lat\xe9" : "lat\xe9");
    const QString name = option.endsWith(u'=') ? QStringLiteral("joined-lat") : QStringLiteral("lat");
    // The shell hands the name's bytes on as they are; a QString could not hold them.
    const QString script = QStringLiteral("exec \"$0\" --quit-after-load %1\"$(printf '%s/%2\\351/archive.sqlite' \"$1\")\" \"$2\"")
                               .arg(option, name);
    const Run window = Start(QStringLiteral("/bin/sh"),
                             {QStringLiteral("-c"), script, kWindowProgram, QString::fromStdString(log.Folder().Path()), log.Path()},
                             log.Folder().Path());
    QVERIFY2(window.exitCode == 0, qPrintable(window.errors));
    kvt::OpenedArchive opened = kvt::ArchiveStore::Open(folder + "/archive.sqlite", kvt::OpenMode::ReadOnly);
    QVERIFY2(opened.store, opened.error.c_str());
    kvt::ArchiveStats stats;
    QCOMPARE(opened.store->Stats(stats), std::string());
    QCOMPARE(stats.records, 3u);
  }
  for (const auto& entry : std::filesystem::directory_iterator(log.Folder().Path())) {
    QVERIFY2(entry.path().filename().string().find("\xef\xbf\xbd") == std::string::npos, entry.path().c_str());
  }
}

void WindowProgramTest::helpAndVersionWithoutADisplay_data() {
  QTest::addColumn<QString>("option");
  QTest::addColumn<QString>("printed");
  QTest::newRow("--help") << "--help" << "zevorin-kvt [options] [log]";
  QTest::newRow("-h") << "-h" << "--quit-after-load";
  QTest::newRow("--help names --archive") << "--help" << "--archive <path>";
  QTest::newRow("--version") << "--version" << "zevorin-kvt " KVT_VERSION;
}

// No display and no platform plugin chosen: what a packaging script or a
// terminal over ssh has.
void WindowProgramTest::helpAndVersionWithoutADisplay() {
  QFETCH(QString, option);
  QFETCH(QString, printed);
  QProcess process;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) environment.remove(QLatin1String(name));
  process.setProcessEnvironment(environment);
  process.start(kWindowProgram, {option});
  QVERIFY(process.waitForFinished(60000));
  const QString output = QString::fromLocal8Bit(process.readAllStandardOutput());
  const QString errors = QString::fromLocal8Bit(process.readAllStandardError());
  QCOMPARE(process.exitStatus(), QProcess::NormalExit);
  QVERIFY2(process.exitCode() == 0, qPrintable(errors));
  QVERIFY2(output.contains(printed), qPrintable(output));
  QCOMPARE(errors, QString());
}

}  // namespace kvt::ui

QTEST_MAIN(kvt::ui::WindowProgramTest)
#include "window_program_test.moc"
