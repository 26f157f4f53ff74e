// The settings file: its first line, one-line writes, write failures, and the
// start-up directory it is found in.

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <cstring>
#include <optional>

#include "ui/settings_file.h"

using kvt::ui::CurrentDirectory;
using kvt::ui::SettingsFile;
using kvt::ui::SettingsPathIn;

namespace {

QByteArray ReadBytes(const QString& path) {
  QFile file(path);
  // A file that cannot be opened reads as a marker text instead of empty bytes, so it can never
  // match an expected empty file.
  if (!file.open(QIODevice::ReadOnly)) return "<cannot open>";
  return file.readAll();
}

bool WriteBytes(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  // True only when the file opens and every byte is written; a short write counts as failure.
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Changes the process's current directory for one test and back.
class CurrentDirectoryChange {
 public:
  // The current path is saved before the change, so the destructor can go back to it; `changed_`
  // records whether `setCurrent` succeeded.
  explicit CurrentDirectoryChange(const QString& directory) : saved_(QDir::currentPath()) {
    changed_ = QDir::setCurrent(directory);
  }
  // Runs even when a QVERIFY returns from the test early, so later tests start in the saved
  // directory.
  ~CurrentDirectoryChange() { QDir::setCurrent(saved_); }
  bool Changed() const { return changed_; }

 private:
  QString saved_;
  bool changed_ = false;
};

}  // namespace

class SettingsFileTest : public QObject {
  Q_OBJECT

 private slots:
  void firstLine_data() {
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<bool>("holdsLine");
    QTest::addColumn<QString>("line");
    QTest::newRow("call sign, CR LF") << QByteArray("AB1CD\r\n") << true << "AB1CD";
    QTest::newRow("two lines") << QByteArray("AB1CD\r\nDL2XY\r\n") << true << "AB1CD";
    QTest::newRow("LF ends the line") << QByteArray("AB1CD\nDL2XY") << true << "AB1CD";
    QTest::newRow("CR ends the line") << QByteArray("AB1CD\rDL2XY") << true << "AB1CD";
    QTest::newRow("no line end") << QByteArray("AB1CD") << true << "AB1CD";
    // An empty file holds no line at all, while a lone CR LF holds one empty line, as the next row
    // shows.
    QTest::newRow("empty file") << QByteArray() << false << QString();
    QTest::newRow("CR LF only") << QByteArray("\r\n") << true << QString();
    QTest::newRow("UTF-8 call sign") << QByteArray("\xc3\x98Z1\xc3\x85" "B /p\r\n") << true
                                     << QString::fromUtf8("\xc3\x98Z1\xc3\x85" "B /p");
    // The explicit length of 5 keeps the NUL and the bytes after it; a plain C-string literal
    // would stop at the NUL.
    QTest::newRow("NUL byte kept") << QByteArray("A\0B\r\n", 5) << true << QString::fromLatin1("A\0B", 3);
  }
  void firstLine() {
    QFETCH(QByteArray, contents);
    QFETCH(bool, holdsLine);
    QFETCH(QString, line);
    QTemporaryDir dir;
    // `SettingsPathIn` builds the path that `SettingsFile` reads, as in a real start-up.
    const QString path = SettingsPathIn(dir.path());
    QVERIFY(WriteBytes(path, contents));

    const std::optional<QString> read = SettingsFile(path).ReadFirstLine();
    QCOMPARE(read.has_value(), holdsLine);
    if (holdsLine) QCOMPARE(*read, line);
  }

  void noLineWithoutAFile_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("missing file") << "varkvt.ini";
    // "." names the temporary folder itself, so the path exists but is a folder, not a file.
    QTest::newRow("a folder") << ".";
  }
  void noLineWithoutAFile() {
    QFETCH(QString, name);
    QTemporaryDir dir;
    QVERIFY(!SettingsFile(dir.filePath(name)).ReadFirstLine().has_value());
  }

  void writeReadsBack_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("call sign") << "AB1CD";
    QTest::newRow("empty") << "";
    QTest::newRow("UTF-8") << QString::fromUtf8("\xc3\x98Z1\xc3\x85" "B, portable \"QRP\"");
  }
  void writeReadsBack() {
    QFETCH(QString, text);
    QTemporaryDir dir;
    const SettingsFile settings(SettingsPathIn(dir.path()));
    // A longer two-line content is written first, so the next write must replace the whole file
    // rather than overwrite its start.
    QVERIFY(!settings.Write(QStringLiteral("a longer line to be replaced\r\nand a second")).has_value());

    QVERIFY(!settings.Write(text).has_value());
    // `Write` stores the text as UTF-8 followed by CR LF: "AB1CD" becomes the 7 bytes "AB1CD\r\n",
    // and an empty text becomes just "\r\n".
    QCOMPARE(ReadBytes(settings.Path()), text.toUtf8() + "\r\n");
    QCOMPARE(settings.ReadFirstLine(), std::optional<QString>(text));
  }

  void writeFailure_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("errorNumber");
    QTest::addColumn<bool>("readOnlyFolder");
    QTest::newRow("missing folder") << "gone/varkvt.ini" << ENOENT << false;
    QTest::newRow("path is a folder") << "." << EISDIR << false;
    QTest::newRow("read-only folder") << "varkvt.ini" << EACCES << true;
  }
  void writeFailure() {
    QFETCH(QString, name);
    QFETCH(int, errorNumber);
    QFETCH(bool, readOnlyFolder);
    QTemporaryDir dir;
    if (readOnlyFolder) {
      QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner));
      // A user who can still write after the permissions drop makes EACCES impossible, so the
      // folder is made writable again and the row is skipped.
      if (::access(QFile::encodeName(dir.path()).constData(), W_OK) == 0) {
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QSKIP("this user can write into read-only folders");
      }
    }
    const QString path = dir.filePath(name);

    const std::optional<kvt::IoFailure> failure = SettingsFile(path).Write(QStringLiteral("AB1CD"));
    // Permissions are restored before any check, because a failing check returns early and
    // `QTemporaryDir` must still be able to remove the folder.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QVERIFY(failure.has_value());
    QCOMPARE(QString::fromStdString(failure->path), path);
    QCOMPARE(failure->errorNumber, errorNumber);
    QCOMPARE(failure->systemText, std::string(std::strerror(errorNumber)));
  }

  void settingsPathIn_data() {
    QTest::addColumn<QString>("directory");
    QTest::addColumn<QString>("path");
    QTest::newRow("folder") << "/home/ab1cd" << "/home/ab1cd/varkvt.ini";
    // `SettingsPathIn` only joins the name to the directory, so the "Error" that
    // `CurrentDirectory` reports on failure gives a relative path.
    QTest::newRow("no directory") << "Error" << "Error/varkvt.ini";
  }
  void settingsPathIn() {
    QFETCH(QString, directory);
    QFETCH(QString, path);
    QCOMPARE(SettingsPathIn(directory), path);
  }

  void currentDirectoryFollowsTheProcess_data() {
    QTest::addColumn<int>("depth");
    QTest::newRow("short path") << 0;
    // Each added folder name is 48 characters plus a slash and a one- or two-digit number, so 20
    // levels add 10×50 + 10×51 = 1010 bytes to the temporary path.
    QTest::newRow("path longer than 1000 bytes") << 20;
  }
  void currentDirectoryFollowsTheProcess() {
    QFETCH(int, depth);
    QTemporaryDir dir;
    // The process's directory is reported without symbolic links, so the expected path is resolved
    // the same way.
    QString folder = QDir(dir.path()).canonicalPath();
    for (int i = 0; i < depth; ++i) folder += QStringLiteral("/a-folder-of-a-deep-tree-of-logs-with-long-names-%1").arg(i);
    QVERIFY(QDir().mkpath(folder));

    const CurrentDirectoryChange change(folder);
    QVERIFY(change.Changed());
    QCOMPARE(CurrentDirectory(), folder);
  }

  void currentDirectoryRemovedIsError() {
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("removed"));
    QVERIFY(QDir().mkdir(folder));
    const CurrentDirectoryChange change(folder);
    QVERIFY(change.Changed());
    // The folder is removed while it is still current; the destructor then returns to the saved
    // directory.
    QVERIFY(QDir().rmdir(folder));

    QCOMPARE(CurrentDirectory(), QStringLiteral("Error"));
  }
};

QTEST_MAIN(SettingsFileTest)
#include "settings_file_test.moc"
