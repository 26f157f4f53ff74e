// The main window's controls: kind, name, place, size, colours, fonts, tool
// tips and initial state. Places and sizes are in twips, relative to the
// client area or to the frame that holds the control.

#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollBar>

#include "decoder/channels.h"
#include "ui/channel_chart.h"
#include "ui/main_window.h"
#include "ui/lamp.h"
#include "ui/resources.h"
#include "ui/twips.h"

namespace kvt::ui {
namespace {

// The window title, used as it stands.
constexpr char kCaption[] = "  ZEVORIN Pellucor -  Pexabus Boot Loader Telemetry Decoder";
// The client area's fixed size in twips. TwipsSize turns it into pixels.
constexpr int kClientWidth = 11415;
constexpr int kClientHeight = 7710;
constexpr double kFontPoints = 8.25;
constexpr double kChartCaptionPoints = 9.75;

const QColor kBoxBlueText(0, 0, 192);

// How a text box looks; combined with |.
enum BoxStyle : unsigned {
  kEditable = 0,
  kReadOnly = 1u << 0,
  kNoBorder = 1u << 1,
  kFaceBackground = 1u << 2,  // the colour of button faces
  kBlueText = 1u << 3,
  kWindowText = 1u << 4,
  kBold = 1u << 5,
};

struct TwipsBox {
  int x, y, width, height;
};

QRect Place(const TwipsBox& box) { return TwipsRect(box.x, box.y, box.width, box.height); }

// Names, places and sets the font of any widget in one step. It returns the pointer with its own
// type, so callers keep the QScrollBar, Lamp or ChannelChart.
template <typename Widget>
Widget* Placed(Widget* widget, const QString& name, const TwipsBox& box, const QFont& font) {
  widget->setObjectName(name);
  widget->setGeometry(Place(box));
  widget->setFont(font);
  return widget;
}

// The font comes by value, so kBold changes only this box's copy and not normalFont_.
QLineEdit* TextBox(QWidget* parent, const QString& name, const TwipsBox& box, unsigned style, QFont font) {
  if (style & kBold) font.setBold(true);
  auto* edit = Placed(new QLineEdit(parent), name, box, font);
  edit->setReadOnly(style & kReadOnly);  // read-only boxes stay selectable and copyable
  edit->setFrame(!(style & kNoBorder));
  QPalette palette = edit->palette();
  // A face background copies the palette's Button colour into the box's Base colour.
  if (style & kFaceBackground) palette.setColor(QPalette::Base, palette.color(QPalette::Button));
  if (style & kBlueText) palette.setColor(QPalette::Text, kBoxBlueText);
  if (style & kWindowText) palette.setColor(QPalette::Text, palette.color(QPalette::WindowText));
  edit->setPalette(palette);
  return edit;
}

// Labels are aligned top-left, so text sits at the top of its twips box.
QLabel* Label(QWidget* parent, const QString& name, const TwipsBox& box, const QString& text, const QFont& font) {
  auto* label = Placed(new QLabel(text, parent), name, box, font);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  return label;
}

// The caption is always bold. Children pass normalFont_ themselves and so stay regular.
QGroupBox* Frame(QWidget* parent, const QString& name, const TwipsBox& box, const QString& caption, QFont font) {
  font.setBold(true);
  return Placed(new QGroupBox(caption, parent), name, box, font);
}

// The rule is one pixel high and runs from x = 0. The + 1 includes the pixel at toX, so toX =
// 11400 spans the client area's full width.
void HorizontalRule(QWidget* parent, const QString& name, int y, int toX) {
  auto* line = new QFrame(parent);
  line->setObjectName(name);
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Plain);
  line->setLineWidth(1);
  const int top = TwipsToPixels(y);
  line->setGeometry(0, top, TwipsToPixels(toX) + 1, 1);
}

// ("Option1", 3) gives "Option1_3", one name per row of a control array.
QString Indexed(const char* name, int index) { return QStringLiteral("%1_%2").arg(QLatin1String(name)).arg(index); }

QString Utf8(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// Rows of the three upper frames: 240 twips apart from y = 360.
int RowY(int row) { return 360 + 240 * row; }

}  // namespace

void MainWindow::BuildControls() {
  setObjectName(QStringLiteral("Form1"));  // the layout's name for the main window
  setWindowTitle(QString::fromLatin1(kCaption));
  setWindowIcon(ProgramIcon());
  // CustomizeWindowHint turns off the default title-bar buttons, so only the listed ones show:
  // close and system menu, but no minimize or maximize.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);

  // The style hint lets Qt substitute a sans-serif face where no font of that family is installed.
  normalFont_ = QFont(QStringLiteral("Sans Serif"));
  normalFont_.setStyleHint(QFont::SansSerif);
  normalFont_.setPointSizeF(kFontPoints);
  normalFont_.setBold(false);  // stated, so that controls inside bold-captioned frames stay regular
  setFont(normalFont_);

  auto* client = new QWidget(this);
  client->setObjectName(QStringLiteral("client"));
  // The fixed client size, together with the constructor's SetFixedSize, decides the window's
  // size.
  client->setFixedSize(TwipsSize(kClientWidth, kClientHeight));
  setCentralWidget(client);

  BuildTopBar(client);
  BuildTelemetryFrame(client);
  BuildStatusFrames(client);
  BuildChartFrame(client);
  BuildBottomBar(client);
}

void MainWindow::BuildTopBar(QWidget* client) {
  // The two rules frame the top bar, whose boxes sit between them at y = 120, 285 twips high.
  HorizontalRule(client, QStringLiteral("Line1"), 0, 11400);
  HorizontalRule(client, QStringLiteral("Line2"), 480, 11400);
  timestampBox_ = TextBox(client, QStringLiteral("Text3_0"), {120, 120, 2415, 285},
                            kReadOnly | kFaceBackground | kBlueText, normalFont_);
  routeBox_ = TextBox(client, QStringLiteral("Text3_3"), {2640, 120, 1695, 285},
                        kReadOnly | kFaceBackground | kBlueText, normalFont_);
  hexDumpBox_ = TextBox(client, QStringLiteral("Text6"), {4440, 120, 4935, 285}, kEditable | kFaceBackground, normalFont_);

  recordScrollBar_ = Placed(new QScrollBar(Qt::Horizontal, client), QStringLiteral("HScroll1"), {9480, 120, 975, 255},
                     normalFont_);
  // The range starts at 1..1, and each arrow click or page click moves exactly one record.
  // SetRecordMaximum widens the range later.
  recordScrollBar_->setRange(1, 1);
  recordScrollBar_->setValue(1);
  recordScrollBar_->setSingleStep(1);
  recordScrollBar_->setPageStep(1);
  recordScrollBar_->setEnabled(false);  // until the first load has ended

  counterBox_ = TextBox(client, QStringLiteral("Text2"), {10680, 120, 735, 285},
                   kReadOnly | kNoBorder | kFaceBackground | kWindowText, normalFont_);
}

void MainWindow::BuildTelemetryFrame(QWidget* client) {
  telemetryFrame_ = Frame(client, QStringLiteral("Frame2"), {120, 600, 3975, 2535}, QStringLiteral("Telemetry"), normalFont_);
  for (int i = 0; i < kChannelCount; ++i) {
    // Each channel row holds a radio button, a name label, a value box and a unit label, all on
    // the same RowY. Labels start empty; ShowChannelNames fills them.
    channelOptions_[i] = Placed(new QRadioButton(telemetryFrame_), Indexed("Option1", i), {240, RowY(i), 255, 255}, normalFont_);
    channelLabels_[i] = Label(telemetryFrame_, Indexed("Label1", i), {480, RowY(i), 1935, 255}, {}, normalFont_);
    valueBoxes_[i] = TextBox(telemetryFrame_, Indexed("Text1", i), {2520, RowY(i), 735, 285}, kReadOnly, normalFont_);
    unitLabels_[i] = Label(telemetryFrame_, Indexed("Label2", i), {3360, RowY(i), 375, 255}, {}, normalFont_);
  }
  edacLabel_ = Label(telemetryFrame_, QStringLiteral("Label5"), {240, 2160, 1095, 255}, QStringLiteral("EDAC:"), normalFont_);
  // The EDAC box lines up with the value boxes at x = 2520, below the channel rows.
  edacBox_ = TextBox(telemetryFrame_, QStringLiteral("Text5"), {2520, 2160, 735, 285}, kEditable, normalFont_);
}

void MainWindow::BuildStatusFrames(QWidget* client) {
  statusLowFrame_ = Frame(client, QStringLiteral("Frame3"), {4320, 600, 3375, 2535}, QStringLiteral("Status 1"), normalFont_);
  statusHighFrame_ = Frame(client, QStringLiteral("Frame4"), {7920, 600, 3375, 2535}, QStringLiteral("Status 2"), normalFont_);
  for (int k = 0; k < kStatusBits; ++k) {
    // Lamp k of each frame stands next to the name at index k of its bit-name table. The two
    // frames place their lamps and labels at slightly different x offsets.
    statusLowLamps_[k] = Placed(new Lamp(statusLowFrame_), Indexed("Shape1", k), {120, RowY(k), 375, 135}, normalFont_);
    statusLowLabels_[k] = Label(statusLowFrame_, Indexed("Label3", k), {960, RowY(k), 1935, 255}, Utf8(StatusLowBitNames[k]),
                       normalFont_);
    statusHighLamps_[k] = Placed(new Lamp(statusHighFrame_), Indexed("Shape2", k), {240, RowY(k), 375, 135}, normalFont_);
    statusHighLabels_[k] = Label(statusHighFrame_, Indexed("Label4", k), {1080, RowY(k), 1815, 255}, Utf8(StatusHighBitNames[k]),
                       normalFont_);
  }
}

void MainWindow::BuildChartFrame(QWidget* client) {
  // Only the chart frame's caption is larger. ChartChannel later sets it to "Name[Unit]" of the
  // charted channel.
  QFont captionFont = normalFont_;
  captionFont.setPointSizeF(kChartCaptionPoints);
  chartFrame_ = Frame(client, QStringLiteral("Frame1"), {120, 3240, 11175, 3975}, {}, captionFont);
  // The chart is placed relative to its frame, not to the client area.
  chart_ = Placed(new ChannelChart(chartFrame_), QStringLiteral("MSChart1"), {120, 240, 10935, 3615}, normalFont_);
  chart_->setToolTip(QStringLiteral("graphical value"));
}

void MainWindow::BuildBottomBar(QWidget* client) {
  // The comment box is the bottom bar's only editable box. Its text changes go to
  // OnCommentChanged.
  commentBox_ = TextBox(client, QStringLiteral("Text7"), {120, 7320, 2055, 285}, kEditable | kFaceBackground | kBold,
                   normalFont_);
  commentBox_->setToolTip(QStringLiteral("comments e.g. callsign"));
  // The path box shows the opened file's path from its start. It is read-only and has no border.
  pathBox_ = TextBox(client, QStringLiteral("Text4"), {2280, 7320, 9015, 285}, kReadOnly | kNoBorder | kFaceBackground,
                   normalFont_);
}

}  // namespace kvt::ui
