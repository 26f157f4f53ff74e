// The main window's controls: kind, name, place, size, colours, fonts, tool
// tips and initial state. Places and sizes are in twips, relative to the
// client area or to the frame that holds the control; text sizes in points.
// Both are drawn at the layout's scale: 1 where the window fits its screen.

#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QMenuBar>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QWindow>

#include <algorithm>
#include <cmath>

#include "decoder/channels.h"
#include "ui/control_names.h"
#include "ui/layout_scale.h"
#include "ui/resources.h"
#include "ui/twips.h"
#include "ui/widgets/channel_chart.h"
#include "ui/widgets/counter_box.h"
#include "ui/widgets/layout_controls.h"
#include "ui/widgets/text_box.h"
#include "ui/widgets/thumb_style.h"
#include "ui/window/main_window.h"
#include "ui/window/status_panel.h"
#include "ui/window/telemetry_panel.h"

namespace kvt::ui {
namespace {

constexpr char kCaption[] = "  ZEVORIN Pellucor -  Pexabus Boot Loader Telemetry Decoder";
constexpr int kClientWidth = 11415;
constexpr int kClientHeight = 7710;
constexpr double kFontPoints = kLayoutFontPoints;
constexpr double kChartCaptionPoints = 9.75;
// The two rules: at the top edge and under the top bar, reaching x = 11400.
constexpr int kRuleY[] = {0, 480};
constexpr int kRuleEnd = 11400;
// The counter may take the top bar's free room right of the scroll bar,
// between the two rules (see CounterBox).
const QRect kCounterRoom(10500, 15, kClientWidth - 10500, 450);
// Twips a box of the top bar takes of the free room beside it.
constexpr int kTopBarRoom = 75;
// The scroll bar's thumb keeps at least this length (twips).
constexpr int kShortestThumb = 150;

}  // namespace

void MainWindow::BuildControls() {
  setObjectName(names::kMainWindow);  // the layout's name for the main window
  setWindowTitle(QString::fromLatin1(kCaption));
  setWindowIcon(ProgramIcon());
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);

  client_ = new QWidget(this);
  client_->setObjectName(names::kClientArea);
  setCentralWidget(client_);

  BuildTopBar(client_);
  BuildTelemetryFrame(client_);
  BuildStatusFrames(client_);
  BuildChartFrame(client_);
  BuildBottomBar(client_);
}

void MainWindow::BuildTopBar(QWidget* client) {
  for (int i = 0; i < 2; ++i) {
    rules_[i] = new QFrame(client);
    rules_[i]->setObjectName(i == 0 ? names::kTopEdgeRule : names::kTopBarRule);
    rules_[i]->setFrameShape(QFrame::HLine);
    rules_[i]->setFrameShadow(QFrame::Plain);
    rules_[i]->setLineWidth(1);
  }
  // The boxes of the top bar reach to the next control but for a narrow gap
  // (the layout leaves 105 twips): our faces are wider than the layout's.
  timestampBox_ = placements_.Place(NewTextBox(client, kReadOnly | kFaceBackground | kBlueText), names::kTimestampBox,
                        {120, 120, 2415 + kTopBarRoom, 285});
  routeBox_ = placements_.Place(NewTextBox(client, kReadOnly | kFaceBackground | kBlueText), names::kRouteBox,
                    {2640, 120, 1695 + kTopBarRoom, 285});
  hexDumpBox_ = placements_.Place(NewTextBox(client, kReadOnly | kFaceBackground), names::kHexDumpBox,
                      {4440, 120, 4935 + kTopBarRoom, 285});

  recordScrollBar_ = placements_.Place(new QScrollBar(Qt::Horizontal, client), names::kRecordScrollBar, {9480, 120, 975, 255});
  recordScrollBar_->setRange(1, 1);
  recordScrollBar_->setValue(1);
  recordScrollBar_->setSingleStep(1);
  recordScrollBar_->setPageStep(1);
  recordScrollBar_->setEnabled(false);  // until the first load has ended
  thumbStyle_ = std::make_unique<ThumbStyle>();
  recordScrollBar_->setStyle(thumbStyle_.get());

  counterBox_ = placements_.Place(new CounterBox(client), names::kCounterBox, {10680, 120, 735, 285});
  QPalette palette = counterBox_->palette();
  palette.setColor(QPalette::Window, palette.color(QPalette::Button));
  counterBox_->setPalette(palette);
}

void MainWindow::BuildTelemetryFrame(QWidget* client) {
  telemetryPanel_ = new TelemetryPanel(decimalMark_, client);
}

void MainWindow::BuildStatusFrames(QWidget* client) {
  status1Panel_ = new StatusPanel(Status1Layout(), client);
  status2Panel_ = new StatusPanel(Status2Layout(), client);
}

void MainWindow::BuildChartFrame(QWidget* client) {
  chartFrame_ = placements_.Place(new QGroupBox(client), names::kChartFrame, {120, 3240, 11175, 3975}, kChartCaptionPoints,
                      true);
  chart_ = placements_.Place(new ChannelChart(chartFrame_), names::kChart, {120, 240, 10935, 3615});
  chart_->setToolTip(QStringLiteral("graphical value"));
}

void MainWindow::BuildBottomBar(QWidget* client) {
  commentBox_ = placements_.Place(NewTextBox(client, kEditable | kFaceBackground), names::kCommentBox, {120, 7320, 2055, 285},
                      kFontPoints, true);
  commentBox_->setToolTip(QStringLiteral("comments e.g. callsign"));
  commentBox_->setPlaceholderText(QStringLiteral("call sign"));  // grey while the box is empty
  pathBox_ = placements_.Place(NewTextBox(client, kReadOnly | kNoBorder | kFaceBackground), names::kPathBox,
                   {2280, 7320, 9015, 285});
}

void MainWindow::ApplyLayoutScale(double scale) {
  layoutScale_ = scale;
  const double dpi = LogicalDpi() * scale;
  setFont(LayoutFont(kFontPoints, false, scale));
  menuBar()->setFont(font());
  client_->setFixedSize(TwipsSize(kClientWidth, kClientHeight, dpi));
  for (int i = 0; i < 2; ++i) rules_[i]->setGeometry(0, TwipsToPixels(kRuleY[i], dpi), TwipsToPixels(kRuleEnd, dpi) + 1, 1);
  placements_.Apply(scale, kCounterRoom);
  telemetryPanel_->ApplyLayoutScale(scale);
  status1Panel_->ApplyLayoutScale(scale);
  status2Panel_->ApplyLayoutScale(scale);
  thumbStyle_->SetShortestThumb(TwipsToPixels(kShortestThumb, dpi));
  adjustSize();
}

void MainWindow::FitToScreen(bool recentre) {
  const QScreen* screen = this->screen();
  if (!screen || fitting_) return;
  fitting_ = true;
  const QRect available = screen->availableGeometry();
  // The frame the window manager drew, once there is one; until then one is assumed.
  const QRect frame = frameGeometry();
  const QRect inner = geometry();
  const bool shown = isVisible();
  const QMargins margins = shown && frame != inner
                               ? QMargins(inner.left() - frame.left(), inner.top() - frame.top(),
                                          frame.right() - inner.right(), frame.bottom() - inner.bottom())
                               : kAssumedFrame;

  // The client area and the menu bar at the layout's full size.
  const QSize client = TwipsSize(kClientWidth, kClientHeight, LogicalDpi());
  const int menuBarHeight = static_cast<int>(menuBar()->sizeHint().height() / layoutScale_);
  double scale = FittingScale(QSize(client.width(), client.height() + menuBarHeight), margins, available);
  // Once shown the window only ever shrinks: it does not grow as the frame turns out thinner.
  if (shown ? scale < layoutScale_ - 0.001 : std::abs(scale - layoutScale_) > 0.001) ApplyLayoutScale(scale);
  // The menu bar does not shrink quite in proportion: a step or two more where it still does not fit.
  for (int step = 0; step < 3; ++step) {
    const QSize outer = size().grownBy(margins);
    const double overflow = std::min(double(available.width()) / outer.width(), double(available.height()) / outer.height());
    if (overflow >= 1.0) break;
    ApplyLayoutScale(layoutScale_ * overflow * 0.995);
  }

  // Centred in the screen's free area, and all of it on the screen.
  const QSize outer = size().grownBy(margins);
  QPoint topLeft = recentre ? available.center() - QPoint(outer.width() / 2, outer.height() / 2) : pos();
  topLeft.setX(std::max(available.left(), std::min(topLeft.x(), available.right() + 1 - outer.width())));
  topLeft.setY(std::max(available.top(), std::min(topLeft.y(), available.bottom() + 1 - outer.height())));
  if (topLeft != pos()) move(topLeft);
  fitting_ = false;
}

}  // namespace kvt::ui
