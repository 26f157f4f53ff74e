// The program's message boxes: the failure text, and that each box shows
// what it is given.

#include <QMessageBox>
#include <QTest>

#include "answer_modal.h"
#include "ui/dialogs/message_boxes.h"

using kvt::ui::IoFailureText;
using kvt::ui::MessageBoxes;

// Checks the failure text built from an IoFailure, and that each kind of box shows its given text,
// title and icon.
class MessageBoxesTest : public QObject {
  Q_OBJECT

 private slots:
  // Each row gives a path, an operation, an error number and the system's text, along with the
  // full message expected from them. The format is "Cannot <operation> \"path\": error N, text",
  // and the "error N" part is left out when the number is 0.
  void ioFailureText_data() {
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<int>("operation");
    QTest::addColumn<int>("errorNumber");
    QTest::addColumn<QByteArray>("systemText");
    QTest::addColumn<QString>("text");
    QTest::newRow("missing log") << QByteArray("/x/pass.kss") << int(kvt::IoOperation::Open) << 2
                                 << QByteArray("No such file or directory")
                                 << "Cannot open \"/x/pass.kss\": error 2, No such file or directory";
    QTest::newRow("folder as log") << QByteArray("/x/dir.kss") << int(kvt::IoOperation::Open) << 21
                                   << QByteArray("Is a directory") << "Cannot open \"/x/dir.kss\": error 21, Is a directory";
    QTest::newRow("no error number") << QByteArray("/x/fifo.kss") << int(kvt::IoOperation::Open) << 0
                                     << QByteArray("not a regular file")
                                     << "Cannot open \"/x/fifo.kss\": not a regular file";
    QTest::newRow("vanished disk") << QByteArray("/x/pass.kss") << int(kvt::IoOperation::Read) << 5
                                   << QByteArray("Input/output error")
                                   << "Cannot read \"/x/pass.kss\": error 5, Input/output error";
    QTest::newRow("full disk") << QByteArray("/x/pass.csv") << int(kvt::IoOperation::Write) << 28
                               << QByteArray("No space left on device")
                               << "Cannot write \"/x/pass.csv\": error 28, No space left on device";
    // The expected text keeps %1 and %2 exactly as written, so placeholders in a path are never
    // substituted.
    QTest::newRow("percent signs in the path kept")
        << QByteArray("/x/%1 %2.tlm") << int(kvt::IoOperation::Create) << 13 << QByteArray("Permission denied")
        << "Cannot create \"/x/%1 %2.tlm\": error 13, Permission denied";
    // The path's UTF-8 bytes must come out as the same characters, so the expected text is also
    // decoded from UTF-8.
    QTest::newRow("UTF-8 path") << QByteArray("/x/\xc3\xb8z1.kss") << int(kvt::IoOperation::Read) << 5
                                << QByteArray("Input/output error")
                                << QString::fromUtf8("Cannot read \"/x/\xc3\xb8z1.kss\": error 5, Input/output error");
  }
  void ioFailureText() {
    QFETCH(QByteArray, path);
    QFETCH(int, operation);
    QFETCH(int, errorNumber);
    QFETCH(QByteArray, systemText);
    QFETCH(QString, text);
    // IoFailure's fields are given in the order path, error number, system text, operation.
    const kvt::IoFailure failure{path.toStdString(), errorNumber, systemText.toStdString(),
                                 static_cast<kvt::IoOperation>(operation)};
    QCOMPARE(IoFailureText(failure), text);
    // Checked for every row, including the one whose number is 0.
    QVERIFY(!IoFailureText(failure).contains(QStringLiteral("error 0")));
  }

  // What follows from the failure comes on a line of its own.
  void ioFailureTextWithConsequence() {
    const kvt::IoFailure failure{"/x/pass.tlm", 13, "Permission denied", kvt::IoOperation::Create};
    QCOMPARE(IoFailureText(failure, QStringLiteral("The log is shown without its reports.")),
             QStringLiteral("Cannot create \"/x/pass.tlm\": error 13, Permission denied\n"
                            "The log is shown without its reports."));
  }

  // A failure box carries the Warning icon and a notice box the Information icon.
  void boxShowsItsText_data() {
    QTest::addColumn<bool>("isFailure");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("icon");
    QTest::newRow("failure") << true << "Cannot create \"/x/pass.tlm\": error 13, Permission denied"
                             << int(QMessageBox::Warning);
    QTest::newRow("notice") << false << "No report files were written." << int(QMessageBox::Information);
  }
  void boxShowsItsText() {
    QFETCH(bool, isFailure);
    QFETCH(QString, text);
    QFETCH(int, icon);
    QString shownText;
    QString shownTitle;
    int shownIcon = -1;
    // Registered before the box opens, because the Show calls wait until their box closes. The
    // handler records what the box shows and then accepts it, so the call returns.
    AnswerNextModal<QMessageBox>([&](QMessageBox* box) {
      shownText = box->text();
      shownTitle = box->windowTitle();
      shownIcon = box->icon();
      box->accept();
    });

    MessageBoxes boxes;
    if (isFailure) {
      // The IoFailure given here is the one whose text is expected in the failure row, so the box
      // shows exactly the IoFailureText message.
      boxes.ShowIoFailure(nullptr, kvt::IoFailure{"/x/pass.tlm", 13, "Permission denied", kvt::IoOperation::Create});
    } else {
      boxes.ShowNotice(nullptr, text);
    }

    QCOMPARE(shownText, text);
    // Both kinds of box share the same window title.
    QCOMPARE(shownTitle, QStringLiteral("ZEVORIN KVT Telemetry Decoder"));
    QCOMPARE(shownIcon, icon);
  }

  // A notice shown aside opens a visible, non-modal box named NoticeAside under the parent, and
  // the call returns without waiting.
  void noticeAsideDoesNotWait() {
    QWidget parent;
    parent.show();
    MessageBoxes boxes;
    boxes.ShowNoticeAside(&parent, QStringLiteral("Sharing frames: the server refused a frame: 400 Bad Request."));
    auto* box = parent.findChild<QMessageBox*>(QStringLiteral("NoticeAside"));
    QVERIFY(box);
    QVERIFY(box->isVisible());
    QVERIFY(!box->isModal());
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    QCOMPARE(box->text(), QStringLiteral("Sharing frames: the server refused a frame: 400 Bad Request."));

    // The next one joins it while it is open.
    boxes.ShowNoticeAside(&parent, QStringLiteral("Sharing frames: the server refused a frame: 404 Not Found."));
    // Still one message box under the parent: the second notice is added to the open box on a new
    // line.
    QCOMPARE(parent.findChildren<QMessageBox*>().size(), 1);
    QCOMPARE(box->text(), QStringLiteral("Sharing frames: the server refused a frame: 400 Bad Request.\n"
                                         "Sharing frames: the server refused a frame: 404 Not Found."));
  }
};

// QTEST_MAIN builds the application and runs every private slot of the test class.
QTEST_MAIN(MessageBoxesTest)
#include "message_boxes_test.moc"
