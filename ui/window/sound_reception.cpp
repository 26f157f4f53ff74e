/*
 * Starts Dire Wolf on the chosen sound card through a DirewolfKeeper, then spins a nested event
 * loop that polls Dire Wolf's output every kWatchInterval until its KISS port is open, it stops,
 * or kDirewolfStartTime runs out. Once started, a LevelBar is laid over the right end of the
 * status box and kept there across resizes by an event filter on that box. The watch_ timer then
 * steps the keeper, turns what it reports into News signals and hands the bar the audio level Dire
 * Wolf last heard. The destructor takes the bar and the filter away and gives the box its full
 * text width back.
 */
#include "ui/window/sound_reception.h"

#include <QEvent>
#include <QEventLoop>

#include <algorithm>

#include "audio/direwolf_keeper.h"
#include "ui/widgets/level_bar.h"
#include "ui/widgets/text_box.h"

namespace kvt::ui {
namespace {

// How long Dire Wolf may take to open its KISS port.
constexpr std::chrono::milliseconds kWatchInterval{50};
// Dire Wolf tells the level it hears this often between frames.
constexpr int kLevelSeconds = 1;
// The bar's width, in widths of its own widest text.
constexpr double kBarWidth = 1.6;

kvt::DirewolfSetup SetupFor(const SoundCardChoice& card) {
  kvt::DirewolfSetup setup;
  setup.device = card.device.toStdString();
  setup.baud = card.baud;
  setup.statisticsSeconds = kLevelSeconds;
  return setup;
}

}  // namespace

// Only one phrase of Dire Wolf's last words gets specific advice; any other words send the user
// back to them.
QString SoundCardAdvice(const std::string& lastWords) {
  if (lastWords.find("Could not open audio device") != std::string::npos) {
    return QStringLiteral("check the sound card's name (File \u2192 Receive from Sound Card\u2026 lists them), that it "
                          "is plugged in and that no other program records from it");
  }
  return QStringLiteral("see Dire Wolf's words");
}

SoundReception::SoundReception(SoundCardChoice card, TextBox* statusBox)
    : card_(std::move(card)), statusBox_(statusBox) {
  watch_.setInterval(kWatchInterval);
  connect(&watch_, &QTimer::timeout, this, &SoundReception::Watch);
}

// bar_ is a QPointer: if the status box already destroyed the bar as its child, data() is null and
// the delete does nothing.
SoundReception::~SoundReception() {
  delete bar_.data();
  if (statusBox_) {
    statusBox_->removeEventFilter(this);
    statusBox_->setTextMargins(0, 0, 0, 0);
  }
}

std::optional<QString> SoundReception::Start() {
  keeper_ = std::make_unique<kvt::DirewolfKeeper>(SetupFor(card_));
  kvt::DirewolfModem* direwolf = keeper_->Direwolf();
  if (!direwolf->Error().empty()) return QString::fromStdString(direwolf->Error());

  std::optional<QString> problem;
  QEventLoop loop;
  QTimer look;
  look.setInterval(kWatchInterval);
  const auto giveUp = std::chrono::steady_clock::now() + kDirewolfStartTime;
  // The loop is the context object, so this handler can only run while the loop and its captured
  // locals exist.
  connect(&look, &QTimer::timeout, &loop, [&] {
    const bool talking = direwolf->ReadOutput();
    const kvt::DirewolfOutput& said = direwolf->Output();
    // Checked first, so a Dire Wolf that dies reports that rather than a timeout; only when it is
    // alive, within time and ready does control fall through to quit with no problem.
    if (said.GaveUp() || !talking || !direwolf->Running()) {
      problem = QStringLiteral("Dire Wolf stopped: %1; %2")
                    .arg(QString::fromStdString(said.LastWords()), SoundCardAdvice(said.LastWords()));
    } else if (std::chrono::steady_clock::now() > giveUp) {
      problem = QStringLiteral("Dire Wolf did not open its KISS port: %1").arg(QString::fromStdString(said.LastWords()));
    } else if (!said.KissReady() || !direwolf->KissPortOpen()) {
      return;
    }
    loop.quit();
  });
  look.start();
  loop.exec();
  if (problem) {
    // Without a keeper, KissPort() gives 0, and watch_ is never started, so Watch() never runs on
    // a failed start.
    keeper_.reset();
    return problem;
  }

  if (statusBox_) {
    bar_ = new LevelBar(statusBox_);
    statusBox_->installEventFilter(this);
    // Placed before it is shown, so it never appears at its default geometry.
    PlaceBar();
    bar_->show();
  }
  watch_.start();
  return std::nullopt;
}

int SoundReception::KissPort() const { return keeper_ ? keeper_->KissPort() : 0; }

bool SoundReception::eventFilter(QObject* watched, QEvent* event) {
  if (watched == statusBox_ && event->type() == QEvent::Resize) PlaceBar();
  return QObject::eventFilter(watched, event);
}

void SoundReception::PlaceBar() {
  if (!bar_ || !statusBox_) return;
  // Integer halving first, then scaling: a hint 101 wide gives 50 * 1.6 = 80 pixels.
  const int width = static_cast<int>(bar_->sizeHint().width() / 2 * kBarWidth);
  const QRect box = statusBox_->rect();
  // For a box 24 high the inset is 3, so the bar is 18 high, 3 from the top and 3 from the right
  // edge.
  const int inset = std::max(1, box.height() / 8);
  bar_->setFont(statusBox_->font());
  bar_->setGeometry(box.right() - inset - width, box.top() + inset, width, box.height() - 2 * inset);
  // The right margin keeps the box's own text from running under the bar.
  statusBox_->setTextMargins(0, 0, width + inset, 0);
}

void SoundReception::Watch() {
  const kvt::DirewolfNews news = keeper_->Step(std::chrono::steady_clock::now());
  switch (news.kind) {
    case kvt::DirewolfNews::Kind::Stopped:
      emit News(QStringLiteral("Dire Wolf stopped: %1; %2; starting it again in %3 s")
                    .arg(QString::fromStdString(news.words), SoundCardAdvice(news.words))
                    .arg(news.retryIn.count()));
      break;
    case kvt::DirewolfNews::Kind::StartedAgain:
      emit News(QStringLiteral("Dire Wolf started again"));
      break;
    case kvt::DirewolfNews::Kind::CannotStart:
      emit News(QString::fromStdString(news.words));
      // Once the keeper cannot start Dire Wolf no further steps are taken; the bar keeps the last
      // level it was given.
      watch_.stop();
      break;
    case kvt::DirewolfNews::Kind::None:
      break;
  }
  const kvt::DirewolfModem* direwolf = keeper_->Direwolf();
  // With no modem the level is empty rather than a stale reading.
  if (bar_) bar_->SetLevel(direwolf != nullptr ? direwolf->Output().AudioLevel() : std::nullopt);
}

}  // namespace kvt::ui
