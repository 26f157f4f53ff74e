// Receiving from a modem in the window: File → "Receive from modem…" asks
// for the modem and the log (ReceiveDialog), then MainWindow::Reception runs
// the station's reception engine (kvt::ReceptionEngine), which records and
// decodes the frames as they come, in the window's thread: its connection
// runs in the event loop (KissClientDriver), its load on the window's framer
// and record table like a load (MainWindow::Load). The
// record view follows the newest record unless the user has scrolled back;
// the chart grows with the load; the path box shows the reception's status.
// Received telemetry frames are shared with a telemetry database when the
// user has switched that on (Settings → "Share Frames…").

#include <QAction>
#include <QDateTime>
#include <QFileInfo>
#include <QScrollBar>
#include <QTimer>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "base/utc_time.h"
#include "station/archive_sink.h"
#include "station/reception_engine.h"
#include "ui/widgets/channel_chart.h"
#include "ui/file_names.h"
#include "ui/window/bottom_bar.h"
#include "ui/window/chart_panel.h"
#include "ui/window/record_bar.h"
#include "ui/window/kiss_client_driver.h"
#include "ui/window/main_window.h"
#include "ui/window/main_window_load.h"
#include "ui/window/recording_decoder.h"
#include "ui/window/sound_reception.h"
#include "ui/window/mission_command.h"
#include "ui/dialogs/message_boxes.h"
#include "ui/dialogs/receive_dialog.h"
#include "ui/window/reception_status.h"
#include "ui/dialogs/share_dialog.h"
#include "ui/widgets/text_box.h"
#include "ui/user_config.h"

namespace kvt::ui {
namespace {

// The record view, the chart and the status text catch up with the frames
// received this often (at most ten times a second).
constexpr std::chrono::milliseconds kViewInterval{100};
// The sharing's news, once in this many view updates (about once a second).
constexpr int kViewUpdatesPerNews = 10;
// The sharing's news the status's tool tip lists, the newest.
constexpr int kSharingNewsKept = 10;
// The status text is set no smaller than this part of the layout's size while a shorter form would fit.
constexpr double kSmallestStatus = 0.85;

}  // namespace

// Settings → Keep in Archive while receiving: the command line's archive
// sink (its own thread and connection: a busy archive never holds up the
// window), and the window hears of each commit that added records. Of its
// news, what is not in the archive and what came back go to the user; the
// end's "all went in" is the command line's.
class MainWindow::ArchiveSinkView : public kvt::ReceptionSink {
 public:
  ArchiveSinkView(MainWindow& window, kvt::ArchiveSink::Setup setup) : window_(window), sink_(std::move(setup)) {}

  std::string_view Name() const override { return sink_.Name(); }
  void RecordReceived(int slot, const kvt::Payload& payload, std::optional<std::int64_t> timeMs) override {
    sink_.RecordReceived(slot, payload, timeMs);
  }
  void Stepped(kvt::Clock::time_point /*now*/) override { TellCommits(); }
  void Close() override {
    sink_.Close();
    TellCommits();
  }
  std::vector<std::string> TakeNews() override {
    TellCommits();
    std::vector<std::string> texts;
    for (kvt::ArchiveNews& news : sink_.TakeArchiveNews()) {
      if (news.kind != kvt::ArchiveNews::Kind::Closed) texts.push_back(std::move(news.text));
    }
    return texts;
  }

 private:
  void TellCommits() {
    const kvt::AddCounts counts = sink_.Counts();
    const std::uint64_t added = counts.newRecords + counts.newReceptions;
    if (added == told_) return;
    told_ = added;
    emit window_.RecordsArchived();
  }

  MainWindow& window_;
  kvt::ArchiveSink sink_;
  std::uint64_t told_ = 0;  // records and receptions added, as last told
};

// The reception's engine with the window's view of it: the status in the
// path box, the record view and the chart catching up on a timer.
class MainWindow::Reception : private kvt::ReceptionListener {
 public:
  // Into the archive under `station` (none: not into the archive).
  Reception(MainWindow& window, const ReceptionChoice& choice, std::optional<std::string> station)
      : window_(window),
        choice_(choice),
        station_(std::move(station)),
        load_(window, Load::Kind::Reception),
        engine_(window.framer_, load_,
                kvt::ModemChoice{choice.modem.host.toStdString(), choice.modem.port.toStdString(),
                                 choice.modem.kissPort},
                *this) {
    ticker_.setInterval(kViewInterval);
    QObject::connect(&ticker_, &QTimer::timeout, [this] { Tick(); });
  }

  ~Reception() override {
    driver_.reset();  // no more steps: the log ends at a frame boundary
    ticker_.stop();
    engine_.Close();
  }

  Reception(const Reception&) = delete;
  Reception& operator=(const Reception&) = delete;

  // Reads what the log holds already, the window's events going on meanwhile.
  // The problem in our words when the log cannot be recorded into.
  std::optional<std::string> Open() {
    opening_ = true;
    std::optional<std::string> problem = engine_.Open(choice_.logPath);
    opening_ = false;
    return problem;
  }
  bool Opening() const { return opening_; }
  bool Interrupted() const { return engine_.Interrupted(); }
  std::vector<std::string> TakeNotes() { return engine_.TakeNotes(); }
  void RequestStop() { load_.RequestStop(); }
  bool StopRequested() const { return load_.StopRequested(); }

  // Connects to the modem and receives; frames are shared as `sharing` says.
  void Start(const kvt::ShareSettings& sharing) {
    load_.ReceptionBegins();
    ShareWith(sharing);
    KeepInArchive();
    driver_ = std::make_unique<KissClientDriver>(engine_, [this] { AfterStep(); });
    driver_->Start();
    ticker_.start();
    ShowStatus();
  }

  // Sharing from now on as `sharing` says (the user changed the settings).
  void ShareWith(const kvt::ShareSettings& sharing) {
    // Told in the status, as the sharing's other news: a box would interrupt the reception.
    if (auto failure = engine_.ShareWith(sharing)) AddSharingNews(PathText(*failure));
    if (driver_) ShowStatus();
  }

  // What became of shared frames since the last time, each message once: it
  // goes into the status and its tool tip. Returns the news just taken.
  QStringList TakeSharingNews() {
    engine_.TellNews();
    return std::exchange(justTaken_, {});
  }

 private:
  void Connected(const std::string&, const std::string&) override { ShowStatus(); }

  void Lost(const std::string& why, std::chrono::seconds) override {
    lastFailure_ = PathText(why);
    ShowStatus();
  }

  void RecordingFailed(const kvt::IoFailure& failure) override {
    // The reception ends once this step is over; the box waits for the user after that.
    QTimer::singleShot(0, &window_, [&window = window_, failure, alive = std::weak_ptr<bool>(alive_)] {
      if (!alive.expired()) window.StopReceiving();
      window.messageBoxes_.ShowIoFailure(&window, failure);
    });
  }

  void Notice(const std::string& text) override {
    note_ = PathText(text);
    ShowStatus();
  }

  // The archive's news in a box that does not wait: the reception goes on.
  void SinkNews(std::string_view sink, const std::string& text) override {
    if (sink != "archive") return;
    window_.messageBoxes_.ShowNoticeAside(&window_, QStringLiteral("Archive: %1.").arg(PathText(text)));
  }

  void SharingNews(const std::string& text) override {
    justTaken_ << PathText(text);
    AddSharingNews(justTaken_.last());
  }

  // Into the archive from the first frame received on, as the command
  // line's --archive; what the log held (read by now) goes in too, as the log.
  void KeepInArchive() {
    kvt::ArchiveStore* store = station_ ? window_.ArchiveToKeepIn(true) : nullptr;
    if (!store) return;
    const std::int64_t now = QDateTime::currentMSecsSinceEpoch();
    // A sound card's run is named by the card, as the command line names it: the port is Dire Wolf's choice.
    const std::string source =
        choice_.soundCard ? "live audio " + *choice_.soundCard + " " + kvt::IsoTime(now)
                          : kvt::LiveSourceName(choice_.modem.host.toStdString(), choice_.modem.port.toStdString(), now);
    engine_.AddSink(std::make_unique<ArchiveSinkView>(
        window_, kvt::ArchiveSink::Setup{store->Path(), *station_, source, choice_.logPath}));
  }

  void AfterStep() {
    if (engine_.Link() != shownLink_) ShowStatus();
  }

  void Tick() {
    window_.ShowReceivedRecords();
    if (++ticks_ % kViewUpdatesPerNews == 0) TakeSharingNews();
    ShowStatus();
  }

  void AddSharingNews(const QString& news) {
    sharingNews_ << news;
    if (sharingNews_.size() > kSharingNewsKept) sharingNews_.removeFirst();
  }

  void ShowStatus() {
    ReceptionStatus status;
    status.link = engine_.Link();
    status.host = choice_.modem.host;
    status.port = choice_.modem.port;
    if (choice_.soundCard) status.modemName = QStringLiteral("Dire Wolf on %1").arg(QString::fromStdString(*choice_.soundCard));
    status.lastFailure = lastFailure_;
    if (status.link == kvt::LinkState::Waiting && engine_.Deadline() != kvt::Clock::time_point::max()) {
      status.retryIn = std::chrono::ceil<std::chrono::seconds>(engine_.Deadline() - kvt::Clock::now());
    }
    const kvt::ReceptionCounts counts = engine_.Counts();
    status.frames = counts.frames;
    status.telemetry = counts.telemetry;
    status.notRecorded = counts.notRecorded;
    status.note = note_;
    status.shared = counts.shared;
    status.sharingNews = sharingNews_;
    shownLink_ = status.link;
    window_.bottomBar_->PathBox()->ShowFirstFitting(ReceptionStatusTexts(status), kSmallestStatus);
    window_.bottomBar_->PathBox()->setToolTip(ReceptionStatusTip(status, PathText(choice_.logPath)));
  }

  MainWindow& window_;
  const ReceptionChoice choice_;
  const std::optional<std::string> station_;
  Load load_;
  kvt::ReceptionEngine engine_;
  std::unique_ptr<KissClientDriver> driver_;  // from Start() on
  QTimer ticker_;
  int ticks_ = 0;
  bool opening_ = false;
  QString lastFailure_;
  QString note_;
  QStringList sharingNews_;  // the newest kSharingNewsKept, oldest first
  QStringList justTaken_;    // by the last TakeSharingNews
  kvt::LinkState shownLink_ = kvt::LinkState::Connecting;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // for calls queued by this reception
};

void MainWindow::EndReception::operator()(Reception* reception) const { delete reception; }

void MainWindow::OnReceive() {
  if (Loading()) return;  // the item is disabled meanwhile
  UserConfig config;
  ReceptionChoice proposed;
  proposed.modem = config.Modem();
  proposed.logPath = LocalPath(NewLogPath(config.LastOpenFolder(), QDateTime::currentDateTimeUtc()));
  ReceiveDialog dialog(proposed, fileDialog_, this);
  if (dialog.exec() != QDialog::Accepted) return;
  const ReceptionChoice choice = dialog.Choice();
  config.SetModem(choice.modem);
  config.SetLastOpenFolder(QFileInfo(PathText(choice.logPath)).absolutePath());
  StartReceiving(choice);
}

bool MainWindow::StartReceiving(const ReceptionChoice& choice) {
  if (Loading()) return false;
  // Asked before anything is received: a box would hold the reception up.
  const std::optional<std::string> station = archive_.On() ? OwnStation() : std::nullopt;
  logPath_ = choice.logPath;
  ShowChannelNames();
  ClearRecordView();  // nothing of the load shown before stays, even when no record comes
  ShowLogPath();
  receptionView_ = {};
  reception_.reset(new Reception(*this, choice, station));
  EnableCommands();

  const std::optional<std::string> problem = reception_->Open();
  if (problem || reception_->StopRequested()) {
    const bool interrupted = reception_->Interrupted();
    reception_.reset();
    EnableCommands();
    if (problem) messageBoxes_.ShowNotice(this, QStringLiteral("Cannot receive into this log: %1.").arg(PathText(*problem)));
    // Stopped by the user while the log was read (not by closing the window, which then has nothing to tell).
    if (!problem && interrupted && isVisible()) {
      messageBoxes_.ShowNotice(this, QStringLiteral("Stopped while the log was read: its reports were left as they were."));
    }
    return false;
  }
  for (const std::string& note : reception_->TakeNotes()) messageBoxes_.ShowNotice(this, PathText(note) + u'.');
  UserConfig().AddRecentLog(choice.logPath);
  ShowRecentLogs();
  recordBar_->SetCounterTip(QStringLiteral("Click (or press End) to follow the newest record"));
  chartPanel_->Chart()->SetEmptyText(QStringLiteral("Receiving: no telemetry frame yet."));
  ShowReceivedRecords();
  reception_->Start(UserConfig().Sharing());
  return true;
}

void MainWindow::OnStopReceiving() {
  if (recordingDecoder_) recordingDecoder_->Stop();
  // The sharing's news that came since the status last showed are told once
  // the reception has ended (not when the window closes), in a box that does not wait.
  const QStringList late = reception_ && !reception_->Opening() ? reception_->TakeSharingNews() : QStringList();
  StopReceiving();
  for (const QString& news : late) {
    messageBoxes_.ShowNoticeAside(this, QStringLiteral("Sharing frames: %1.").arg(news));
  }
}

void MainWindow::StopReceiving() {
  if (!reception_) return;
  if (reception_->Opening()) {
    reception_->RequestStop();  // StartReceiving ends it once the load has stopped
    return;
  }
  reception_.reset();
  soundReception_.reset();  // Dire Wolf ends once nothing is received from it
  EnableCommands();
  recordBar_->SetCounterTip(QString());
  ShowLogPath();
}

void MainWindow::ShowNote(const QString& text) {
  if (!Loading()) bottomBar_->ShowPath(text);
}

void MainWindow::ShowLogPath() { bottomBar_->ShowPath(PathText(logPath_)); }

void MainWindow::FollowNewest() {
  if (!Receiving() || !recordBar_->ScrollingEnabled()) return;
  receptionView_.following = true;
  recordBar_->ScrollTo(recordBar_->Last());
}

void MainWindow::ShowReceivedRecords() {
  const int count = RecordCount();
  if (count == 0) return;
  if (count != receptionView_.shownRecords) {
    receptionView_.shownRecords = count;
    recordBar_->EnableScrolling();
    recordBar_->SetRecordCount(count);
    if (receptionView_.following && recordBar_->Current() != count) {
      recordBar_->ScrollTo(count);  // its handler shows the record
    } else {
      ShowCounter();
      if (receptionView_.following) ShowRecord(count);
    }
  }
  ChannelChart* chart = chartPanel_->Chart();
  if (charted_.load != charted_.loadNumber) {
    SelectChannel(charted_.channel < 0 ? 0 : charted_.channel, false);
  } else if (chart->RowCount() < count) {
    chart->AppendRows(count - chart->RowCount());
    chart->SetMarkedRow(recordBar_->Current());
    menus_.byTime->setEnabled(chart->HasTimes());
  }
}

void MainWindow::OnShareFrames() {
  kvt::ShareSettings sharing = UserConfig().Sharing();
  if (sharing.callsign.empty()) sharing.callsign = ProposedCallsign().toStdString();
  ShareDialog dialog(sharing, this);
  if (dialog.exec() != QDialog::Accepted) return;
  UserConfig config;
  config.SetSharing(dialog.Settings());
  // A call sign typed as "Your call sign" is the station's, where none was given yet.
  const QString typed = QString::fromStdString(dialog.Settings().callsign);
  if (config.StationCallsign().isEmpty() && !typed.isEmpty() && !typed.contains(u' ')) config.SetStationCallsign(typed);
  if (reception_ && !reception_->Opening()) reception_->ShareWith(dialog.Settings());
  if (auto* mission = findChild<MissionCommand*>()) mission->StationChanged();  // its sky is at the position
}

}  // namespace kvt::ui
