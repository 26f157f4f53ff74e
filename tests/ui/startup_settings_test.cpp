// The window's start-up with its settings file, the comment box that
// rewrites the file at every change, and the user's configuration folder
// that keeps the comment when the start-up folder cannot.

#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>
#include <QTest>

#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "tests/ui/window_fixtures.h"
#include "ui/user_config.h"

namespace kvt::ui {
namespace {

using namespace testing;

QLineEdit* CommentBox(const MainWindow& window) { return Find<QLineEdit>(window, kCommentBox); }

}  // namespace

class StartupSettingsTest : public QObject {
  Q_OBJECT

  testing::UserConfigFolder config_;

 private slots:
  void startUpReadsTheComment_data();
  void startUpReadsTheComment();
  void everyChangeRewritesTheFile();
  void settingsPathIsFixedAtStartUp();
  void unwritableStartFolderKeepsTheCommentInTheUserConfig();
  void readOnlyStartFolder();
  void emptyCommentBoxShowsAHint();
  void userConfigFile_data();
  void userConfigFile();
};

void StartupSettingsTest::startUpReadsTheComment_data() {
  QTest::addColumn<bool>("fileExists");
  QTest::addColumn<QByteArray>("before");
  QTest::addColumn<QString>("box");
  QTest::addColumn<QByteArray>("after");

  QTest::newRow("first start: default written, box empty") << false << QByteArray() << QString()
                                                            << QByteArray("QX7ZZ\r\n");
  QTest::newRow("a call sign") << true << QByteArray("AB1CD\r\n") << QStringLiteral("AB1CD") << QByteArray("AB1CD\r\n");
  QTest::newRow("two lines: the first stays alone") << true << QByteArray("AB1CD\r\nsecond\r\n")
                                                    << QStringLiteral("AB1CD") << QByteArray("AB1CD\r\n");
  QTest::newRow("an emptied box's file") << true << QByteArray("\r\n") << QString() << QByteArray("\r\n");
  QTest::newRow("an empty file holds no line") << true << QByteArray() << QString() << QByteArray("QX7ZZ\r\n");
  QTest::newRow("UTF-8 text") << true << QByteArray("DL1AB J\xC3\xBCrgen\r\n") << QStringLiteral("DL1AB Jürgen")
                              << QByteArray("DL1AB J\xC3\xBCrgen\r\n");
}

void StartupSettingsTest::startUpReadsTheComment() {
  QFETCH(bool, fileExists);
  QFETCH(QByteArray, before);
  QFETCH(QString, box);
  QFETCH(QByteArray, after);
  const StartFolder folder;
  const std::string settings = folder.File("varkvt.ini");
  if (fileExists) fixtures::WriteFile(settings, fixtures::BytesOf(before.toStdString()));
  const MainWindow window;
  QCOMPARE(CommentBox(window)->text(), box);
  QCOMPARE(QByteArray::fromStdString(fixtures::ReadFile(settings)), after);
}

void StartupSettingsTest::everyChangeRewritesTheFile() {
  const StartFolder folder;
  const std::string settings = folder.File("varkvt.ini");
  {
    const MainWindow window;
    QTest::keyClicks(CommentBox(window), QStringLiteral("DL"));
    QCOMPARE(fixtures::ReadFile(settings), std::string("DL\r\n"));
    QTest::keyClick(CommentBox(window), Qt::Key_Backspace);
    QCOMPARE(fixtures::ReadFile(settings), std::string("D\r\n"));
    CommentBox(window)->clear();
    QCOMPARE(fixtures::ReadFile(settings), std::string("\r\n"));
  }
  // The next start shows the empty box and does not write the default.
  const MainWindow window;
  QCOMPARE(CommentBox(window)->text(), QString());
  QCOMPARE(fixtures::ReadFile(settings), std::string("\r\n"));
}

void StartupSettingsTest::settingsPathIsFixedAtStartUp() {
  const StartFolder start;
  const MainWindow window;
  QCOMPARE(window.SettingsPath(), QString::fromStdString(start.File("varkvt.ini")));
  {
    const StartFolder elsewhere;  // as the Open dialog may change it
    CommentBox(window)->setText(QStringLiteral("AB1CD"));
    QVERIFY(!std::filesystem::exists(elsewhere.File("varkvt.ini")));
  }
  QCOMPARE(fixtures::ReadFile(start.File("varkvt.ini")), std::string("AB1CD\r\n"));
}

void StartupSettingsTest::unwritableStartFolderKeepsTheCommentInTheUserConfig() {
  // A folder where the settings file would be: it can be neither read nor written.
  const testing::UserConfigFolder config;
  const StartFolder folder;
  std::filesystem::create_directory(folder.File("varkvt.ini"));
  const std::string kept = config.Path() + "/" + QCoreApplication::applicationName().toStdString() + "/varkvt.ini";
  {
    RecordedMessages messages;
    MainWindow window(nullptr, &messages);
    QCOMPARE(messages.failures.size(), std::size_t{0});
    QCOMPARE(messages.notices.size(), 1);  // one message, saying where the comment went
    QVERIFY2(messages.notices[0].contains(QString::fromStdString(folder.File("varkvt.ini"))), qPrintable(messages.notices[0]));
    QVERIFY2(messages.notices[0].contains(QString::fromStdString(kept)), qPrintable(messages.notices[0]));
    QCOMPARE(window.SettingsPath(), QString::fromStdString(kept));

    QTest::keyClicks(CommentBox(window), QStringLiteral("AB1CD"));
    QCOMPARE(messages.notices.size(), 1);
    QCOMPARE(fixtures::ReadFile(kept), std::string("AB1CD\r\n"));
    const LogFile log("pass.kss", ThreeRecordLog());
    window.OpenLog(log.Raw());
    QCOMPARE(window.RecordCount(), 3);
  }
  // The next start finds no readable file in the start-up folder: the comment comes from the user's folder.
  RecordedMessages messages;
  const MainWindow window(nullptr, &messages);
  QCOMPARE(CommentBox(window)->text(), QStringLiteral("AB1CD"));
  QCOMPARE(messages.notices.size(), 1);

  // A start-up folder that holds its own file wins.
  const StartFolder other;
  fixtures::WriteFile(other.File("varkvt.ini"), fixtures::BytesOf("DL2XY\r\n"));
  const MainWindow elsewhere;
  QCOMPARE(CommentBox(elsewhere)->text(), QStringLiteral("DL2XY"));
  QCOMPARE(fixtures::ReadFile(kept), std::string("AB1CD\r\n"));
}

void StartupSettingsTest::readOnlyStartFolder() {
  if (::geteuid() == 0) QSKIP("the superuser writes into read-only folders");
  const StartFolder folder;
  std::filesystem::permissions(folder.Path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  RecordedMessages messages;
  const MainWindow window(nullptr, &messages);
  QCOMPARE(messages.notices.size(), 1);
  QVERIFY(messages.notices[0].contains(QStringLiteral("error %1").arg(EACCES)));
  QCOMPARE(CommentBox(window)->text(), QString());
}

// The hint is the box's placeholder: grey, never the box's text, gone once the user types.
void StartupSettingsTest::emptyCommentBoxShowsAHint() {
  const StartFolder folder;
  MainWindow window;
  QLineEdit* box = CommentBox(window);
  const QRect place = box->geometry();
  QCOMPARE(box->text(), QString());
  QCOMPARE(box->placeholderText(), QStringLiteral("call sign"));
  box->setText(QStringLiteral("AB1CD"));
  QCOMPARE(box->geometry(), place);
  QCOMPARE(fixtures::ReadFile(folder.File("varkvt.ini")), std::string("AB1CD\r\n"));
}

// window.conf is read only up to kLargestUserConfig bytes: a larger file is
// set aside under another name, the user is told, and the window starts with
// the defaults.
void StartupSettingsTest::userConfigFile_data() {
  QTest::addColumn<qint64>("size");
  QTest::addColumn<bool>("setAside");
  QTest::newRow("at the limit: read") << qint64(kLargestUserConfig) << false;
  QTest::newRow("one byte more: set aside") << qint64(kLargestUserConfig + 1) << true;
}
void StartupSettingsTest::userConfigFile() {
  QFETCH(qint64, size);
  QFETCH(bool, setAside);
  const testing::UserConfigFolder config;
  const StartFolder folder;
  const QString folderPath = kvt::ui::UserConfigFolder();
  QVERIFY(QDir().mkpath(folderPath));
  const std::string conf = (folderPath + QStringLiteral("/window.conf")).toStdString();
  std::string text = "[General]\nLastOpenFolder=/x/logs\n";
  text += std::string(static_cast<std::size_t>(size) - text.size() - 1, ';') + "\n";  // a comment line fills it up
  fixtures::WriteFile(conf, fixtures::Bytes(text.begin(), text.end()));

  RecordedMessages messages;
  {
    MainWindow window(nullptr, &messages);
    QCOMPARE(UserConfig().LastOpenFolder(), setAside ? QString() : QStringLiteral("/x/logs"));
  }
  const std::string asideName = conf + ".too-large";
  QCOMPARE(std::filesystem::exists(asideName), setAside);
  if (setAside) {
    QCOMPARE(static_cast<qint64>(std::filesystem::file_size(asideName)), size);  // kept whole
    QCOMPARE(messages.notices.size(), 1);
    QVERIFY2(messages.notices[0].contains(QString::fromStdString(asideName)), qPrintable(messages.notices[0]));
    QVERIFY(messages.notices[0].contains(QStringLiteral("defaults")));
  } else {
    QCOMPARE(messages.notices, QStringList());
  }
}

}  // namespace kvt::ui

QTEST_MAIN(kvt::ui::StartupSettingsTest)
#include "startup_settings_test.moc"
