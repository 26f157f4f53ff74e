// The Info window: caption, size, texts, addresses, and that it leaves the
// main window usable.

#include <QApplication>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QScreen>
#include <QTest>
#include <cmath>

#include "ui/control_names.h"
#include "ui/window/info_window.h"

using kvt::ui::InfoWindow;
using namespace kvt::ui::names;

namespace {

// Twips at the screen's logical DPI, worked out here independently of the program.
int Pixels(int twips, double dpi) { return static_cast<int>(std::lround(twips * dpi / 1440.0)); }

// Every expected size and position below is converted at this DPI, so the test holds on any screen
// scale. For example, at 96 dpi, 120 twips gives round(120 * 96 / 1440) = 8 pixels.
double ScreenDpi() { return QGuiApplication::primaryScreen()->logicalDotsPerInch(); }

// findChild searches all descendants, so labels inside the version group box are found too. It
// returns null for an unknown name, and each caller checks for that before use.
QLabel* Label(const InfoWindow& info, const char* name) { return info.findChild<QLabel*>(QLatin1String(name)); }

// Only exactly this value counts. A lighter, antialiased blue at a letter's edge ends a run
// instead of lengthening it.
constexpr QRgb kBlue = qRgb(0, 0, 255);

// The longest run of pure blue pixels in any one row of the label's picture:
// an underline runs under the whole text, letters alone make short runs.
int LongestBlueRun(QLabel* label) {
  // Converting to RGB32 makes pixel() return plain opaque QRgb values, whatever format grab()
  // produced, so they compare directly with kBlue.
  const QImage image = label->grab().toImage().convertToFormat(QImage::Format_RGB32);
  int longest = 0;
  for (int y = 0; y < image.height(); ++y) {
    int run = 0;
    for (int x = 0; x < image.width(); ++x) {
      // The run restarts at zero on every non-blue pixel and at the start of each row. For a row
      // that reads blue, blue, white, blue, the runs are 1, 2, 0, 1, so that row contributes 2.
      run = image.pixel(x, y) == kBlue ? run + 1 : 0;
      longest = qMax(longest, run);
    }
  }
  return longest;
}

}  // namespace

class InfoWindowTest : public QObject {
  Q_OBJECT

 private slots:
  // At 96 dpi the expected size is round(4875 * 96 / 1440) = 325 by round(2790 * 96 / 1440) = 186
  // pixels. Equal minimum and maximum sizes mean the user cannot resize the window.
  void captionAndClientSize() {
    const InfoWindow info;
    QCOMPARE(info.objectName(), QLatin1String(kInfoWindow));
    QCOMPARE(info.windowTitle(), QStringLiteral("Info"));
    QCOMPARE(info.size(), QSize(Pixels(4875, ScreenDpi()), Pixels(2790, ScreenDpi())));
    QCOMPARE(info.minimumSize(), info.maximumSize());
  }

  void titleAndVersion() {
    const InfoWindow info;
    QLabel* title = Label(info, kInfoTitle);
    QVERIFY(title);
    QCOMPARE(title->text(), QStringLiteral("ZEVORIN KVT Telemetry Decoder"));
    QCOMPARE(title->font().pointSizeF(), 13.5);
    QCOMPARE(title->pos(), QPoint(Pixels(120, ScreenDpi()), Pixels(120, ScreenDpi())));
    // The width has only a lower bound: the title label must reach at least 4455 twips so the text
    // is not clipped, but it may be wider.
    QVERIFY(title->width() >= Pixels(4455, ScreenDpi()));

    QGroupBox* frame = info.findChild<QGroupBox*>(kInfoVersionFrame);
    QVERIFY(frame);
    QLabel* version = Label(info, kInfoVersion);
    QVERIFY(version);
    // The version label must be a direct child of the frame, not merely somewhere in the window.
    QCOMPARE(version->parentWidget(), frame);
    QCOMPARE(version->text(), QStringLiteral("Version 2.1    (Mar 29, 2008)"));
    QVERIFY(version->alignment() & Qt::AlignHCenter);
  }

  void authorshipSecondLineBold() {
    const InfoWindow info;
    // The && stops before the font is read, so a missing label fails the check instead of
    // crashing.
    QVERIFY(Label(info, kInfoAuthorship) && !Label(info, kInfoAuthorship)->font().bold());
    QVERIFY(Label(info, kInfoTeam) && Label(info, kInfoTeam)->font().bold());
  }

  void pictureShown() {
    const InfoWindow info;
    QLabel* picture = Label(info, kInfoPicture);
    QVERIFY(picture);
    QVERIFY(!picture->pixmap().isNull());
    QCOMPARE(picture->pos(), QPoint(Pixels(3240, ScreenDpi()), Pixels(840, ScreenDpi())));
  }

  void addressesBlueAndUnderlined_data() {
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("captionText");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("link");
    QTest::newRow("homepage") << kInfoHomepageCaption << "Homepage:" << kInfoHomepage << "https://zevorin.example.org/kvt";
    QTest::newRow("e-mail") << kInfoEmailCaption << "e-mail:" << kInfoEmail << "mailto:kvt@zevorin.example.org";
  }
  void addressesBlueAndUnderlined() {
    QFETCH(QString, caption);
    QFETCH(QString, captionText);
    QFETCH(QString, address);
    QFETCH(QString, link);
    InfoWindow info;
    info.show();
    // Waiting for exposure lets layout finish, so the positions compared below and the grab() in
    // LongestBlueRun see the label as it is really shown.
    QVERIFY(QTest::qWaitForWindowExposed(&info));

    QLabel* captionLabel = Label(info, caption.toLatin1().constData());
    QLabel* addressLabel = Label(info, address.toLatin1().constData());
    QVERIFY(captionLabel && addressLabel);
    QCOMPARE(captionLabel->text(), captionText);
    QVERIFY(addressLabel->text().contains(QStringLiteral("href=\"%1\"").arg(link)));
    QVERIFY(addressLabel->openExternalLinks());
    QCOMPARE(addressLabel->y(), captionLabel->y());
    // The address starts no earlier than where the caption's text ends, so the two do not overlap
    // on their shared line.
    QVERIFY(addressLabel->x() >= captionLabel->x() + captionLabel->fontMetrics().horizontalAdvance(captionText));

    const int textWidth = addressLabel->sizeHint().width();
    // The blue run must cover at least 80% of the text's width. For a hint of 150 pixels, that is
    // 120 pixels, which only an underline under the whole address reaches.
    QVERIFY2(LongestBlueRun(addressLabel) >= textWidth * 8 / 10, "no blue underline under the address");
  }

  // Every text is shown whole, inside the window and clear of the picture.
  void textsFit() {
    InfoWindow info;
    info.show();
    QVERIFY(QTest::qWaitForWindowExposed(&info));
    const QRect picture = Label(info, kInfoPicture)->geometry();
    for (QLabel* label : info.findChildren<QLabel*>()) {
      if (label->objectName() == QLatin1String(kInfoPicture)) continue;
      // Each label's place is mapped into window coordinates, because some labels sit inside the
      // group box and their own geometry is relative to it.
      const QRect place(label->mapTo(&info, QPoint(0, 0)), label->size());
      QVERIFY2(info.rect().contains(place), qPrintable(label->objectName()));
      QVERIFY2(label->sizeHint().width() <= label->width(), qPrintable(label->objectName()));
      // Only the width the text actually needs is tested against the picture. A label whose box
      // reaches under the picture still passes as long as its text stops short of it.
      const QRect text(place.topLeft(), QSize(label->sizeHint().width(), label->height()));
      QVERIFY2(!text.intersects(picture), qPrintable(label->objectName()));
    }
  }

  void modelessAndCentredOverItsOwner() {
    QWidget owner;
    owner.setGeometry(40, 30, 600, 400);
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));

    // The owner is the parent, so it deletes this window when it goes out of scope.
    auto* info = new InfoWindow(&owner);
    info->show();
    QVERIFY(QTest::qWaitForWindowExposed(info));

    QVERIFY(!info->isModal());
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    QVERIFY(owner.isEnabled());
    // Centres may differ by one pixel, allowing for rounding when the two sizes differ by an odd
    // number.
    QVERIFY(qAbs(info->frameGeometry().center().x() - owner.frameGeometry().center().x()) <= 1);
    QVERIFY(qAbs(info->frameGeometry().center().y() - owner.frameGeometry().center().y()) <= 1);
  }

  void centredOnTheScreenWithoutOwner() {
    InfoWindow info;
    info.show();
    QVERIFY(QTest::qWaitForWindowExposed(&info));
    // availableGeometry leaves out areas such as task bars, so the expected centre is that of the
    // usable part of the screen.
    const QPoint screenCentre = info.screen()->availableGeometry().center();
    QVERIFY(qAbs(info.frameGeometry().center().x() - screenCentre.x()) <= 1);
    QVERIFY(qAbs(info.frameGeometry().center().y() - screenCentre.y()) <= 1);
  }
};

QTEST_MAIN(InfoWindowTest)
#include "info_window_test.moc"
