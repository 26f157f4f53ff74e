#include "ui/form1.h"

#include <QCloseEvent>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QLocale>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>

#include "decoder/channels.h"
#include "decoder/number_format.h"
#include "ui/channel_chart.h"
#include "ui/lamp.h"
#include "ui/timestamp_text.h"
#include "ui/window_load_host.h"

namespace kvt::ui {
namespace {

const QColor kBitSet(0, 255, 0);
const QColor kBitClear(255, 0, 0);
const QColor kChannelBox(255, 255, 255);
const QColor kChartedChannelBox(255, 255, 192);

QString Utf8(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

QString Decimal(int number) { return QString::fromStdString(FormatWholeNumber(number)); }

// Boxes show their text from its start, as a box that was never clicked does.
void SetText(QLineEdit* box, const QString& text) {
  box->setText(text);
  box->setCursorPosition(0);
}

void SetBackground(QLineEdit* box, const QColor& colour) {
  QPalette palette = box->palette();
  palette.setColor(QPalette::Base, colour);
  box->setPalette(palette);
}

// Lamp k shows bit 7 - k.
void ShowBits(const std::array<Lamp*, kStatusBits>& lamps, int bits) {
  for (int k = 0; k < kStatusBits; ++k) {
    const int mask = 0x80 >> k;
    lamps[k]->SetFillColor((bits & mask) != 0 ? kBitSet : kBitClear);
  }
}

// Clears the form's pointer to the running load however the load ends.
class ActiveLoad {
 public:
  ActiveLoad(WindowLoadHost*& slot, WindowLoadHost& host) : slot_(slot) { slot_ = &host; }
  ~ActiveLoad() { slot_ = nullptr; }
  ActiveLoad(const ActiveLoad&) = delete;
  ActiveLoad& operator=(const ActiveLoad&) = delete;

 private:
  WindowLoadHost*& slot_;
};

}  // namespace

Form1::Form1(kvt::DecodingState& state, QWidget* parent)
    : QMainWindow(parent), state_(state), decimalMark_(QLocale().decimalPoint().toStdString()) {
  BuildControls();
  msChart1_->SetDecimalMark(Utf8(decimalMark_));
  ConnectHandlers();
  layout()->setSizeConstraint(QLayout::SetFixedSize);  // not resizable

  // Start-up handler.
  InitChannels();

  CentreOnScreen();
}

Form1::~Form1() = default;

void Form1::ConnectHandlers() {
  connect(hScroll1_, &QScrollBar::valueChanged, this, &Form1::HScroll1_Change);
  for (int i = 0; i < kChannelCount; ++i) {
    connect(option1_[i], &QRadioButton::clicked, this, [this, i] { SelectChannel(i); });
  }
  connect(msChart1_, &ChannelChart::RowClicked, this, &Form1::MSChart1_RowClicked);
}

void Form1::CentreOnScreen() {
  adjustSize();
  if (const QScreen* screen = this->screen()) {
    const QRect available = screen->availableGeometry();
    move(available.center() - QPoint(width() / 2, height() / 2));
  }
}

void Form1::InitChannels() {
  for (int i = 0; i < kChannelCount; ++i) {
    label1_[i]->setText(Utf8(Channels[i].Name));
    label2_[i]->setText(Utf8(Channels[i].Unit));
  }
  // Only the first four value boxes are emptied; 4 to 6 keep what they show.
  for (int i = 0; i < 4; ++i) text1_[i]->clear();
}

void Form1::ShowRecord(int n) {
  const kvt::TelemetryRecord record = state_.Records.Record(n);
  for (int i = 0; i < kChannelCount; ++i) {
    SetText(text1_[i], QString::fromStdString(FormatTwoDecimals(record.Values[i], decimalMark_)));
  }
  SetText(text5_, Decimal(record.Edac));
  ShowBits(shape1_, record.StatusLow);
  ShowBits(shape2_, record.StatusHigh);
  SetText(text3Timestamp_, TimestampBoxText(record.Timestamp));
  SetText(text6_, Utf8(record.HexDump));
}

void Form1::HScroll1_Change(int value) {
  ShowCounter();
  if (value > 0) ShowRecord(value);
}

void Form1::ShowCounter() {
  SetText(text2_, QStringLiteral("#") + Decimal(hScroll1_->value()) + QStringLiteral(" / ") +
                  Decimal(state_.RecordCount));
}

void Form1::SelectChannel(int index) {
  if (index < 0 || index >= kChannelCount) return;
  for (QLineEdit* box : text1_) SetBackground(box, kChannelBox);
  SetBackground(text1_[index], kChartedChannelBox);
  ShowChannelChart(index);
}

void Form1::ShowChannelChart(int c) {
  if (c < 0 || c >= kChannelCount) return;
  frame1_->setTitle(Utf8(Channels[c].Name) + QStringLiteral("[") + Utf8(Channels[c].Unit) + QStringLiteral("]"));

  const int count = state_.RecordCount;
  msChart1_->SetRowCount(count);
  for (int i = 1; i <= count; ++i) {
    msChart1_->SetRow(i);
    msChart1_->SetColumn(1);
    // The value goes to the chart as text at full precision, with the locale's decimal mark.
    std::string number = FormatRoundTrip(state_.Records.Value(i, c));
    if (const auto point = number.find('.'); point != std::string::npos) number.replace(point, 1, decimalMark_);
    msChart1_->SetData(QString::fromStdString(number));
    msChart1_->SetRowLabel(RowLabelText(state_.Records.Timestamp(i), i));
  }
  msChart1_->Refresh();
}

void Form1::MSChart1_RowClicked(int row) {
  // The scroll bar moves to the record and its change handler shows it.
  if (hScroll1_->isEnabled() && row >= hScroll1_->minimum() && row <= hScroll1_->maximum()) {
    hScroll1_->setValue(row);
  } else {
    ShowRecord(row);  // a row the scroll bar cannot reach yet (a load is running)
  }
}

std::optional<kvt::LoadSummary> Form1::LoadLog(const QString& path) {
  if (Loading()) return std::nullopt;  // the pass cannot run twice at once
  WindowLoadHost host(*this, yieldInterval_);
  const ActiveLoad active(activeLoad_, host);
  try {
    return kvt::LoadLog(state_, QFile::encodeName(path).toStdString(), host);
  } catch (const LoadStopped&) {
    return std::nullopt;
  }
}

bool Form1::ReportSwitchOn() const { return true; }

QString Form1::Comment() const { return text7_->text(); }

void Form1::ShowRoute(const QString& route) { SetText(text3Route_, route); }

void Form1::EnableRecordScrollBar() { hScroll1_->setEnabled(true); }

void Form1::SetRecordMaximum(int recordCount) {
  // The slider cannot hold a maximum below its minimum 1: with no records the
  // range stays 1..1, so the counter reads "#1 / 0" and the empty slot 1 shows.
  hScroll1_->setRange(1, std::max(1, recordCount));
}

int Form1::RecordScrollValue() const { return hScroll1_->value(); }

void Form1::ChooseChannel(int index) {
  option1_[index]->setChecked(true);
  SelectChannel(index);
}

void Form1::ShowIoFailure(const kvt::IoFailure& failure) {
  qWarning("%s: error %d, %s", failure.path.c_str(), failure.errorNumber, failure.systemText.c_str());
}

void Form1::ShowReportsSkipped(const std::string& reportPath) {
  qWarning("no reports written: %s is the log itself", reportPath.c_str());
}

void Form1::closeEvent(QCloseEvent* event) {
  if (activeLoad_) activeLoad_->RequestStop();
  QMainWindow::closeEvent(event);
}

}  // namespace kvt::ui
