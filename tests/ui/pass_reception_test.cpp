// Settings → Receive During Passes: the dialog takes the modem the window
// remembers, and, on, the window counts down to the next rise, receives the
// pass from the tests' own modem into FOLDER/YYYY-MM-DD-HHMM.kss from a
// minute before its rise to a minute after its set, and counts down to the
// following pass; the sky runs 100 times faster than the real one.

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTest>

#include <chrono>
#include <filesystem>

#include "archive/archive_store.h"
#include "orbit/element_history.h"
#include "orbit/pass_finder.h"
#include "tests/ui/reception_fixtures.h"
#include "ui/dialogs/pass_reception_dialog.h"
#include "ui/window/pass_reception.h"

namespace kvt::ui {
namespace {

using namespace testing;

constexpr const char* kIssLine1 = "1 25544U 98067A   08264.51782528 -.00002182  00000-0 -11606-4 0  2927";
constexpr const char* kIssLine2 = "2 25544  51.6416 247.4627 0006703 130.5360 325.0288 15.72125391563537";
constexpr orbit::UnixTime kEvening = 1221933000;  // 2008-09-20T17:50Z, before the pass rising at 18:18
const orbit::Place kStation{49.73145, 8.95564, 0};
constexpr double kSkySpeed = 100;

std::vector<orbit::Pass> IssPasses() {
  std::string error;
  static const orbit::ElementHistory history =
      orbit::ElementHistory::Of({*orbit::ParseElementSet(kIssLine1, kIssLine2).set}, error);
  return orbit::PassFinder(history, kStation).Between(kEvening, kEvening + 86400);
}

// The window's archive with the satellite's element set, and the station's position for sharing.
void KnowTheSky(const testing::UserConfigFolder& config) {
  OpenedArchive opened = ArchiveStore::Open(config.ArchivePath());
  QVERIFY2(opened.store, opened.error.c_str());
  std::string error;
  ArchiveStore::Batch batch = opened.store->Begin(error);
  const orbit::ElementSet set = *orbit::ParseElementSet(kIssLine1, kIssLine2).set;
  QCOMPARE(QString::fromStdString(batch.AddElementSet({25544, static_cast<std::int64_t>(set.epoch * 1000), "", kIssLine1, kIssLine2})),
           QString());
  QCOMPARE(QString::fromStdString(batch.Commit()), QString());
  kvt::ShareSettings sharing = UserConfig().Sharing();
  sharing.latitude = kStation.latitudeDeg;
  sharing.longitude = kStation.longitudeDeg;
  UserConfig().SetSharing(sharing);
}

class PassReceptionTest : public QObject {
  Q_OBJECT

 private slots:
  void dialogTakesTheRememberedModem() {
    const testing::UserConfigFolder config;
    UserConfig().SetModem({QStringLiteral("radio.local"), QStringLiteral("8101"), 3});
    PassReceptionDialog dialog(PassReceptionChoice::Remembered());
    QCOMPARE(Find<QLineEdit>(dialog, "PassModemHost")->text(), QStringLiteral("radio.local"));
    QCOMPARE(Find<QLineEdit>(dialog, "PassModemPort")->text(), QStringLiteral("8101"));
    QCOMPARE(Find<QComboBox>(dialog, "PassKissPort")->currentText(), QStringLiteral("3"));
    QCOMPARE(Find<QDoubleSpinBox>(dialog, "PassMinElevation")->value(), 10.0);
    Find<QLineEdit>(dialog, "PassRecordFolder")->setText(QStringLiteral("/tmp/passes"));
    Find<QDoubleSpinBox>(dialog, "PassMinElevation")->setValue(25);
    dialog.Choice().Remember();
    const PassReceptionChoice remembered = PassReceptionChoice::Remembered();
    QCOMPARE(remembered.folder, QStringLiteral("/tmp/passes"));
    QCOMPARE(remembered.minElevationDeg, 25.0);
    QCOMPARE(remembered.modem, (ModemAddress{QStringLiteral("radio.local"), QStringLiteral("8101"), 3}));
  }

  void receivesEachPassIntoItsOwnLog() {
    const testing::UserConfigFolder config;
    KnowTheSky(config);
    const orbit::Pass pass = IssPasses().front();
    fixtures::KissServer modem;
    RecordedMessages messages;
    MainWindow window(nullptr, &messages);
    window.show();

    // The sky from 20 s before the margin before the rise, faster than the real one.
    const orbit::UnixTime start = pass.aos - 60 - 20;
    QElapsedTimer elapsed;
    elapsed.start();
    const auto now = [&] { return start + kSkySpeed * static_cast<double>(elapsed.nsecsElapsed()) / 1e9; };
    PassReception passes(window, nullptr, {now, std::chrono::milliseconds(20)}, nullptr);
    PassReceptionChoice choice;
    choice.on = true;
    choice.modem = ChoiceFor(modem, "").modem;
    choice.folder = QString::fromStdString(config.Path() + "/passes");
    choice.minElevationDeg = 0;
    passes.Apply(choice);
    QVERIFY(!window.Receiving());
    QVERIFY2(StatusText(window).startsWith(QStringLiteral("Next pass rises 2008-09-20 18:")), qPrintable(StatusText(window)));
    QVERIFY2(StatusText(window).contains(QStringLiteral("receiving in 0:00:")), qPrintable(StatusText(window)));

    QTRY_VERIFY_WITH_TIMEOUT(window.Receiving(), 10000);
    QVERIFY(now() >= pass.aos - 60);
    const std::string log = config.Path() + "/passes/" + orbit::PassLogName(pass.aos);
    QCOMPARE(window.LogPath(), log);
    QVERIFY(modem.Accept());
    for (int n = 1; n <= 3; ++n) modem.Send(FromModem(kPassStartMs + n * 1000, TelemetryAx25(n)));
    QTRY_COMPARE(window.RecordCount(), 3);

    // A minute after the set it ends; the next pass is counted down to.
    QTRY_VERIFY_WITH_TIMEOUT(!window.Receiving(), 20000);
    QVERIFY(now() >= pass.los + 60);
    QVERIFY(std::filesystem::file_size(log) > 0);
    QTRY_VERIFY(passes.Next() && passes.Next()->pass.aos > pass.los);
    QVERIFY2(StatusText(window).startsWith(QStringLiteral("Next pass rises")), qPrintable(StatusText(window)));
    QVERIFY(messages.notices.isEmpty());

    // Off: nothing more is received.
    choice.on = false;
    passes.Apply(choice);
    QVERIFY(!passes.Next());
    QVERIFY(!PassReceptionChoice::Remembered().on);
  }
};

}  // namespace
}  // namespace kvt::ui

QTEST_MAIN(kvt::ui::PassReceptionTest)
#include "pass_reception_test.moc"
