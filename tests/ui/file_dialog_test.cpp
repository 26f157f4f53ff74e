// The Open dialog: the "|" filter form turned into Qt's name filters, and the
// dialog's answers (OK with a file, Cancel).

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include "answer_modal.h"
#include "ui/dialogs/file_dialog.h"

using kvt::ui::FileDialog;
using kvt::ui::NameFilters;

namespace {

// Caption and pattern alternate, "|" between each: three pairs here.
constexpr char kLogFilter[] = "Log Files (*.kss)|*.kss|Text Files (*.txt)|*.txt|All Files (*.*)|*.*";

// What the dialog looked like when it showed, and what it answered.
struct ShownDialog {
  // ShownDialog's fields are filled in declaration order from the dialog as it first showed;
  // answer comes from the call's return.
  bool shown = false;
  bool modal = false;
  QString title;
  QFileDialog::FileMode fileMode = QFileDialog::AnyFile;
  QFileDialog::AcceptMode acceptMode = QFileDialog::AcceptSave;
  QStringList nameFilters;
  QString chosenFilter;
  QString folder;
  QStringList preselected;
  QString answer;
};

// Shows the Open dialog in `folder`, or the export dialog proposing
// `suggestion`; the "user" picks `pick` (a path) or cancels when it is "".
ShownDialog ShowAndAnswer(FileDialog& dialog, const QString& pick, const QString& folder = {},
                          const QString& suggestion = {}) {
  ShownDialog shown;
  // The callback may be handed the dialog more than once, so only the first call records its
  // state.
  AnswerNextModal<QFileDialog>([&](QFileDialog* window) {
    if (!shown.shown) {  // the dialog as it first showed
      // The braces fill the fields in declaration order, answer last and left empty.
      shown = {true,
               window->isModal(),
               window->windowTitle(),
               window->fileMode(),
               window->acceptMode(),
               window->nameFilters(),
               window->selectedNameFilter(),
               window->directory().absolutePath(),
               window->selectedFiles(),
               {}};
    }
    // An empty pick stands for Cancel, so the dialog is rejected.
    if (pick.isEmpty()) {
      window->reject();
    } else {
      // Typed into the name box, as a user would: selectFile() is ignored
      // while that box has the focus.
      if (auto* name = window->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
        name->setText(pick);
      } else {
        window->selectFile(pick);
      }
      static_cast<QDialog*>(window)->accept();  // public as a QDialog
    }
  });
  // Without a suggestion the Open dialog runs; with one the export dialog runs, titled "Export
  // Selection" and offering two filter pairs.
  shown.answer = suggestion.isEmpty()
                     ? dialog.ChooseLog(nullptr, folder, QString::fromLatin1(kLogFilter))
                     : dialog.ChooseExportPath(nullptr, QStringLiteral("Export Selection"), suggestion,
                                                QStringLiteral("PNG Image|*.png|SVG Drawing|*.svg"));
  return shown;
}

// Creates an empty file and reports whether it could be opened; the file closes when the QFile
// leaves scope.
bool Touch(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly);
}

}  // namespace

class FileDialogTest : public QObject {
  Q_OBJECT

 private slots:
  void nameFilters_data() {
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("nameFilters");
    // The "All Files" pattern *.* becomes * in Qt's form.
    QTest::newRow("the Open command's list")
        << kLogFilter << QStringList{"Log Files (*.kss)", "Text Files (*.txt)", "All Files (*)"};
    QTest::newRow("caption without patterns") << "Logs|*.kss" << QStringList{"Logs (*.kss)"};
    // The caption's own parentheses are replaced by the pattern that follows it.
    QTest::newRow("caption differing from its pattern")
        << "Logs (*.log)|*.kss" << QStringList{"Logs (*.kss)"};
    // Patterns separated by "; " are joined with a single space.
    QTest::newRow("several patterns") << "Logs and texts|*.kss; *.txt" << QStringList{"Logs and texts (*.kss *.txt)"};
    // A trailing caption with no pattern gets *.
    QTest::newRow("caption without a pattern") << "Logs|*.kss|Anything" << QStringList{"Logs (*.kss)", "Anything (*)"};
    // An empty caption takes the pattern as its caption.
    QTest::newRow("pattern without caption") << "|*.kss" << QStringList{"*.kss (*.kss)"};
    QTest::newRow("empty") << "" << QStringList{};
  }
  void nameFilters() {
    QFETCH(QString, filter);
    QFETCH(QStringList, nameFilters);
    QCOMPARE(NameFilters(filter), nameFilters);
  }

  void chooseLog_data() {
    QTest::addColumn<QString>("pick");
    QTest::newRow("OK with a log") << "pass.kss";
    QTest::newRow("Cancel") << "";
    QTest::newRow("a name without a dot") << "README";
  }
  void chooseLog() {
    QFETCH(QString, pick);
    QTemporaryDir dir;
    // Both files exist, so README, a name without a dot, can be picked as a real file.
    QVERIFY(Touch(dir.filePath(QStringLiteral("pass.kss"))) && Touch(dir.filePath(QStringLiteral("README"))));
    FileDialog dialog;

    const ShownDialog shown = ShowAndAnswer(dialog, pick.isEmpty() ? QString() : dir.filePath(pick));

    QVERIFY(shown.shown);
    QVERIFY(shown.modal);
    QCOMPARE(shown.acceptMode, QFileDialog::AcceptOpen);
    QCOMPARE(shown.fileMode, QFileDialog::ExistingFile);
    QCOMPARE(shown.nameFilters, NameFilters(QString::fromLatin1(kLogFilter)));
    QCOMPARE(shown.chosenFilter, QStringLiteral("Log Files (*.kss)"));
    // No existing file is preselected when the dialog shows.
    for (const QString& path : shown.preselected) QVERIFY2(!QFileInfo(path).isFile(), qPrintable(path));
    // OK returns the absolute path of the pick; Cancel returns an empty string.
    QCOMPARE(shown.answer, pick.isEmpty() ? QString() : QDir(dir.path()).absoluteFilePath(pick));
  }

  void dialogStartsInTheFolderGiven() {
    QTemporaryDir dir;
    FileDialog dialog;
    const ShownDialog shown = ShowAndAnswer(dialog, QString(), dir.path());
    QCOMPARE(shown.folder, QDir(dir.path()).absolutePath());
  }

  void exportAddsTheFiltersSuffix_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("answer");
    // A typed name without a suffix gets the selected filter's, PNG here; a name with its own
    // suffix keeps it.
    QTest::newRow("no suffix") << "chart" << "chart.png";
    QTest::newRow("a suffix of its own") << "chart.svg" << "chart.svg";
  }
  void exportAddsTheFiltersSuffix() {
    QFETCH(QString, typed);
    QFETCH(QString, answer);
    QTemporaryDir dir;
    FileDialog dialog;
    const ShownDialog shown =
        ShowAndAnswer(dialog, dir.filePath(typed), QString(), dir.filePath(QStringLiteral("pass.png")));
    QCOMPARE(shown.acceptMode, QFileDialog::AcceptSave);
    QCOMPARE(shown.title, QStringLiteral("Export Selection"));
    QCOMPARE(shown.folder, QDir(dir.path()).absolutePath());
    QCOMPARE(shown.answer, QDir(dir.path()).absoluteFilePath(answer));
  }
};

QTEST_MAIN(FileDialogTest)
#include "file_dialog_test.moc"
