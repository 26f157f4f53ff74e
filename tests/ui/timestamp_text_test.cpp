// The parts of a timestamp the window shows, cut by byte positions.

#include <QTest>

#include <string>

#include "ui/timestamp_text.h"

namespace kvt::ui {

class TimestampTextTest : public QObject {
  Q_OBJECT

 private slots:
  void boxAndRowLabel_data();
  void boxAndRowLabel();
};

// Each row gives the timestamp bytes, the box text (1-based bytes 6 to 33) and the row label
// (bytes 17 to 24); for the usual log text, byte 6 is the '2' of the date.
void TimestampTextTest::boxAndRowLabel_data() {
  QTest::addColumn<QByteArray>("timestamp");
  QTest::addColumn<QString>("box");       // characters 6 to 33
  QTest::addColumn<QString>("rowLabel");  // characters 17 to 24, for row 7

  QTest::newRow("usual log text") << QByteArray("[RX] 2008-03-29 14:22:31 UTC 145.825 MHz")
                                  << QStringLiteral("2008-03-29 14:22:31 UTC 145.") << QStringLiteral("14:22:31");
  // With no timestamp at all, the box gets a fixed text and the row label falls back to the row
  // number.
  QTest::newRow("no timestamp") << QByteArray() << QStringLiteral("no timestamp") << QStringLiteral("7");
  // With ten bytes, the box keeps bytes 6 to 10, and the row label is empty rather than the row
  // number because byte 17 lies past the end.
  QTest::newRow("ten characters") << QByteArray("0123456789") << QStringLiteral("56789") << QString();
  QTest::newRow("five characters") << QByteArray("01234") << QString() << QString();
  // A cut that runs past the end keeps what exists: bytes 6 to 20 and 17 to 20.
  QTest::newRow("up to character 20") << QByteArray("abcdefghijklmnopqrst") << QStringLiteral("fghijklmnopqrst")
                                      << QStringLiteral("qrst");
  // Positions count bytes; the cut bytes are then read as UTF-8.
  QTest::newRow("UTF-8 inside") << QByteArray("ab\xC3\xA4" "defghijklmnopqrstuvwxyz") << QStringLiteral("efghijklmnopqrstuvwxyz")
                                << QStringLiteral("pqrstuvw");
}

void TimestampTextTest::boxAndRowLabel() {
  QFETCH(QByteArray, timestamp);
  QFETCH(QString, box);
  QFETCH(QString, rowLabel);
  const std::string bytes = timestamp.toStdString();
  QCOMPARE(TimestampBoxText(bytes), box);
  // The row given here, 7, is what the no-timestamp row expects back.
  QCOMPARE(RowLabelText(bytes, 7), rowLabel);
}

}  // namespace kvt::ui

QTEST_MAIN(kvt::ui::TimestampTextTest)
#include "timestamp_text_test.moc"
