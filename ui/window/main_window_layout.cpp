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
#include "ui/widgets/fitted_font.h"
#include "ui/widgets/lamp.h"
#include "ui/widgets/text_box.h"
#include "ui/widgets/thumb_style.h"
#include "ui/window/main_window.h"

namespace kvt::ui {
namespace {

constexpr char kCaption[] = "  ZEVORIN Pellucor -  Pexabus Boot Loader Telemetry Decoder";
constexpr int kClientWidth = 11415;
constexpr int kClientHeight = 7710;
constexpr double kFontPoints = 8.25;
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

const QColor kBoxBlueText(0, 0, 192);

// How a text box looks; combined with |.
enum BoxStyle : unsigned {
  kEditable = 0,
  kReadOnly = 1u << 0,  // selectable and copyable, not editable
  kNoBorder = 1u << 1,
  kFaceBackground = 1u << 2,  // the colour of button faces
  kBlueText = 1u << 3,
  kWindowText = 1u << 4,
};

TextBox* NewTextBox(QWidget* parent, unsigned style) {
  auto* box = new TextBox(parent);
  box->setReadOnly(style & kReadOnly);
  box->setFrame(!(style & kNoBorder));
  QPalette palette = box->palette();
  if (style & kFaceBackground) palette.setColor(QPalette::Base, palette.color(QPalette::Button));
  if (style & kBlueText) palette.setColor(QPalette::Text, kBoxBlueText);
  if (style & kWindowText) palette.setColor(QPalette::Text, palette.color(QPalette::WindowText));
  box->setPalette(palette);
  return box;
}

QLabel* NewLabel(QWidget* parent, const QString& text) {
  auto* label = new QLabel(text, parent);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  return label;
}

QString Utf8(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// Rows of the three upper frames: 240 twips apart from y = 360.
int RowY(int row) { return 360 + 240 * row; }

}  // namespace

template <typename Widget>
Widget* MainWindow::Place(Widget* widget, const QString& name, QRect twips, double points, bool bold) {
  widget->setObjectName(name);
  placements_.push_back({widget, twips, points > 0 ? points : kFontPoints, bold});
  return widget;
}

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
  timestampBox_ = Place(NewTextBox(client, kReadOnly | kFaceBackground | kBlueText), names::kTimestampBox,
                        {120, 120, 2415 + kTopBarRoom, 285});
  routeBox_ = Place(NewTextBox(client, kReadOnly | kFaceBackground | kBlueText), names::kRouteBox,
                    {2640, 120, 1695 + kTopBarRoom, 285});
  hexDumpBox_ = Place(NewTextBox(client, kReadOnly | kFaceBackground), names::kHexDumpBox,
                      {4440, 120, 4935 + kTopBarRoom, 285});

  recordScrollBar_ = Place(new QScrollBar(Qt::Horizontal, client), names::kRecordScrollBar, {9480, 120, 975, 255});
  recordScrollBar_->setRange(1, 1);
  recordScrollBar_->setValue(1);
  recordScrollBar_->setSingleStep(1);
  recordScrollBar_->setPageStep(1);
  recordScrollBar_->setEnabled(false);  // until the first load has ended
  thumbStyle_ = std::make_unique<ThumbStyle>();
  recordScrollBar_->setStyle(thumbStyle_.get());

  counterBox_ = Place(new CounterBox(client), names::kCounterBox, {10680, 120, 735, 285});
  QPalette palette = counterBox_->palette();
  palette.setColor(QPalette::Window, palette.color(QPalette::Button));
  counterBox_->setPalette(palette);
}

void MainWindow::BuildTelemetryFrame(QWidget* client) {
  telemetryFrame_ = Place(new QGroupBox(QStringLiteral("Telemetry"), client), names::kTelemetryFrame,
                          {120, 600, 3975, 2535}, kFontPoints, true);
  for (int i = 0; i < kChannelCount; ++i) {
    channelOptions_[i] =
        Place(new QRadioButton(telemetryFrame_), names::Indexed(names::kChannelOption, i), {240, RowY(i), 255, 255});
    channelLabels_[i] = Place(NewLabel(telemetryFrame_, {}), names::Indexed(names::kChannelLabel, i), {480, RowY(i), 1935, 255});
    valueBoxes_[i] = Place(NewTextBox(telemetryFrame_, kReadOnly), names::Indexed(names::kValueBox, i), {2520, RowY(i), 735, 285});
    unitLabels_[i] = Place(NewLabel(telemetryFrame_, {}), names::Indexed(names::kUnitLabel, i), {3360, RowY(i), 375, 255});
  }
  edacLabel_ = Place(NewLabel(telemetryFrame_, QStringLiteral("EDAC:")), names::kEdacLabel,
                     {240, 2160, 1095, 255});
  edacBox_ = Place(NewTextBox(telemetryFrame_, kReadOnly), names::kEdacBox, {2520, 2160, 735, 285});
}

void MainWindow::BuildStatusFrames(QWidget* client) {
  statusLowFrame_ = Place(new QGroupBox(QStringLiteral("Status 1"), client), names::kStatus1Frame,
                          {4320, 600, 3375, 2535}, kFontPoints, true);
  statusHighFrame_ = Place(new QGroupBox(QStringLiteral("Status 2"), client), names::kStatus2Frame,
                           {7920, 600, 3375, 2535}, kFontPoints, true);
  for (int k = 0; k < kStatusBits; ++k) {
    statusLowLamps_[k] = Place(new Lamp(statusLowFrame_), names::Indexed(names::kStatus1Lamp, k), {120, RowY(k), 375, 135});
    statusLowLabels_[k] = Place(NewLabel(statusLowFrame_, Utf8(StatusLowBitNames[k])), names::Indexed(names::kStatus1Label, k),
                                {960, RowY(k), 1935, 255});
    statusHighLamps_[k] = Place(new Lamp(statusHighFrame_), names::Indexed(names::kStatus2Lamp, k), {240, RowY(k), 375, 135});
    statusHighLabels_[k] = Place(NewLabel(statusHighFrame_, Utf8(StatusHighBitNames[k])), names::Indexed(names::kStatus2Label, k),
                                 {1080, RowY(k), 1815, 255});
  }
}

void MainWindow::BuildChartFrame(QWidget* client) {
  chartFrame_ = Place(new QGroupBox(client), names::kChartFrame, {120, 3240, 11175, 3975}, kChartCaptionPoints,
                      true);
  chart_ = Place(new ChannelChart(chartFrame_), names::kChart, {120, 240, 10935, 3615});
  chart_->setToolTip(QStringLiteral("graphical value"));
}

void MainWindow::BuildBottomBar(QWidget* client) {
  commentBox_ = Place(NewTextBox(client, kEditable | kFaceBackground), names::kCommentBox, {120, 7320, 2055, 285},
                      kFontPoints, true);
  commentBox_->setToolTip(QStringLiteral("comments e.g. callsign"));
  commentBox_->setPlaceholderText(QStringLiteral("call sign"));  // grey while the box is empty
  pathBox_ = Place(NewTextBox(client, kReadOnly | kNoBorder | kFaceBackground), names::kPathBox,
                   {2280, 7320, 9015, 285});
}

QFont MainWindow::LayoutFont(double points, bool bold) const {
  QFont font(QStringLiteral("Sans Serif"));
  font.setStyleHint(QFont::SansSerif);
  font.setPointSizeF(points * layoutScale_);
  font.setBold(bold);  // stated, so that controls inside bold-captioned frames stay regular
  return font;
}

void MainWindow::ApplyLayoutScale(double scale) {
  layoutScale_ = scale;
  const double dpi = LogicalDpi() * scale;
  const auto pixels = [dpi](const QRect& twips) {
    return TwipsRect(twips.x(), twips.y(), twips.width(), twips.height(), dpi);
  };
  setFont(LayoutFont(kFontPoints, false));
  menuBar()->setFont(font());
  client_->setFixedSize(TwipsSize(kClientWidth, kClientHeight, dpi));
  for (int i = 0; i < 2; ++i) rules_[i]->setGeometry(0, TwipsToPixels(kRuleY[i], dpi), TwipsToPixels(kRuleEnd, dpi) + 1, 1);

  for (const Placement& placed : placements_) {
    const QFont font = LayoutFont(placed.points, placed.bold);
    const QRect place = pixels(placed.twips);
    if (auto* counter = qobject_cast<CounterBox*>(placed.widget)) {
      counter->SetPlaces(place, pixels(kCounterRoom), font);
      continue;
    }
    placed.widget->setGeometry(place);
    if (auto* box = qobject_cast<TextBox*>(placed.widget)) {
      box->SetLayoutFont(font);
    } else if (auto* label = qobject_cast<QLabel*>(placed.widget)) {
      label->setFont(FittedFont(font, label->text(), place.width() - 2 * label->margin()));
    } else {
      placed.widget->setFont(font);
    }
  }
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
