#include "ui/window/record_bar.h"

#include <QApplication>
#include <QFrame>
#include <QScrollBar>
#include <QSignalBlocker>

#include <algorithm>
#include <climits>
#include <iterator>

#include "ui/control_names.h"
#include "ui/timestamp_text.h"
#include "ui/twips.h"
#include "ui/widgets/counter_box.h"
#include "ui/widgets/layout_controls.h"
#include "ui/widgets/text_box.h"
#include "ui/widgets/thumb_style.h"

namespace kvt::ui {
namespace {

// The two rules: at the top edge and under the top bar, reaching x = 11400.
constexpr int kRuleY[] = {0, 480};
constexpr int kRuleEnd = 11400;
// The counter may take the top bar's free room right of the scroll bar,
// between the two rules (see CounterBox).
const QRect kCounterRoom(10500, 15, kClientWidthTwips - 10500, 450);
// Twips a box of the top bar takes of the free room beside it.
constexpr int kTopBarRoom = 75;
// The scroll bar's thumb keeps at least this length (twips).
constexpr int kShortestThumb = 150;

// Records one press of Page Up or Page Down steps over.
constexpr int kRecordsPerPage = 10;
// The keys that step through the records, and how far.
constexpr struct {
  int key;
  int step;  // INT_MIN and INT_MAX: to the first and the last record
} kRecordKeys[] = {
    {Qt::Key_Left, -1},   {Qt::Key_Up, -1},
    {Qt::Key_Right, 1},   {Qt::Key_Down, 1},
    {Qt::Key_PageUp, -kRecordsPerPage}, {Qt::Key_PageDown, kRecordsPerPage},
    {Qt::Key_Home, INT_MIN}, {Qt::Key_End, INT_MAX},
};

}  // namespace

RecordBar::RecordBar(QWidget* client) : QWidget(client) {
  for (int i = 0; i < 2; ++i) {
    rules_[i] = new QFrame(this);
    rules_[i]->setObjectName(i == 0 ? names::kTopEdgeRule : names::kTopBarRule);
    rules_[i]->setFrameShape(QFrame::HLine);
    rules_[i]->setFrameShadow(QFrame::Plain);
    rules_[i]->setLineWidth(1);
  }
  // The boxes of the top bar reach to the next control but for a narrow gap
  // (the layout leaves 105 twips): our faces are wider than the layout's.
  timestampBox_ = placements_.Place(NewTextBox(this, kReadOnly | kFaceBackground | kBlueText), names::kTimestampBox,
                                    {120, 120, 2415 + kTopBarRoom, 285});
  routeBox_ = placements_.Place(NewTextBox(this, kReadOnly | kFaceBackground | kBlueText), names::kRouteBox,
                                {2640, 120, 1695 + kTopBarRoom, 285});
  hexDumpBox_ = placements_.Place(NewTextBox(this, kReadOnly | kFaceBackground), names::kHexDumpBox,
                                  {4440, 120, 4935 + kTopBarRoom, 285});

  scrollBar_ = placements_.Place(new QScrollBar(Qt::Horizontal, this), names::kRecordScrollBar, {9480, 120, 975, 255});
  scrollBar_->setRange(1, 1);
  scrollBar_->setValue(1);
  scrollBar_->setSingleStep(1);
  scrollBar_->setPageStep(1);
  scrollBar_->setEnabled(false);  // until the first load has ended
  thumbStyle_ = std::make_unique<ThumbStyle>();
  scrollBar_->setStyle(thumbStyle_.get());

  counterBox_ = placements_.Place(new CounterBox(this), names::kCounterBox, {10680, 120, 735, 285});
  QPalette palette = counterBox_->palette();
  palette.setColor(QPalette::Window, palette.color(QPalette::Button));
  counterBox_->setPalette(palette);

  connect(scrollBar_, &QScrollBar::valueChanged, this, &RecordBar::Scrolled);
  connect(counterBox_, &CounterBox::Clicked, this, &RecordBar::CounterClicked);
}

RecordBar::~RecordBar() {
  scrollBar_->setStyle(QApplication::style());  // its own style goes before the scroll bar
}

void RecordBar::ShowRecord(const kvt::TelemetryRecord& record) {
  timestampBox_->Show(TimestampBoxText(record.timestamp));
  hexDumpBox_->Show(Utf8(record.hexDump));
}

void RecordBar::ShowRoute(const QString& route) { routeBox_->Show(route); }

void RecordBar::Clear() {
  for (TextBox* box : {timestampBox_, routeBox_, hexDumpBox_}) box->clear();
  const QSignalBlocker quiet(scrollBar_);  // no slot to show
  scrollBar_->setRange(1, 1);
  scrollBar_->setEnabled(false);
  counterBox_->Clear();
}

void RecordBar::EnableScrolling() { scrollBar_->setEnabled(true); }

bool RecordBar::ScrollingEnabled() const { return scrollBar_->isEnabled(); }

int RecordBar::Current() const { return scrollBar_->value(); }

int RecordBar::Last() const { return scrollBar_->maximum(); }

void RecordBar::ScrollTo(int record) { scrollBar_->setValue(record); }

void RecordBar::SetRecordCount(int recordCount) {
  // The slider cannot hold a maximum below its minimum 1: with no records the
  // range stays 1..1, so the counter reads "#1 / 0" and the empty slot 1 shows.
  scrollBar_->setRange(1, std::max(1, recordCount));
}

bool RecordBar::Reaches(int record) const {
  return scrollBar_->isEnabled() && record >= scrollBar_->minimum() && record <= scrollBar_->maximum();
}

bool RecordBar::Step(int key) {
  const auto entry = std::find_if(std::begin(kRecordKeys), std::end(kRecordKeys),
                                  [key](const auto& recordKey) { return recordKey.key == key; });
  if (entry == std::end(kRecordKeys)) return false;
  if (!scrollBar_->isEnabled()) return true;  // nothing to step through yet
  const long long target = static_cast<long long>(scrollBar_->value()) + entry->step;
  scrollBar_->setValue(
      static_cast<int>(std::clamp<long long>(target, scrollBar_->minimum(), scrollBar_->maximum())));
  return true;
}

void RecordBar::ShowCounter(int recordCount) { counterBox_->Show(scrollBar_->value(), recordCount); }

void RecordBar::SetCounterTip(const QString& tip) { counterBox_->setToolTip(tip); }

void RecordBar::ApplyLayoutScale(double scale) {
  const double dpi = LogicalDpi() * scale;
  // From the client area's corner down to the second rule.
  setGeometry(0, 0, TwipsToPixels(kClientWidthTwips, dpi), TwipsToPixels(kRuleY[1], dpi) + 1);
  for (int i = 0; i < 2; ++i) {
    rules_[i]->setGeometry(0, TwipsToPixels(kRuleY[i], dpi), TwipsToPixels(kRuleEnd, dpi) + 1, 1);
  }
  placements_.Apply(scale, kCounterRoom);
  thumbStyle_->SetShortestThumb(TwipsToPixels(kShortestThumb, dpi));
}

}  // namespace kvt::ui
