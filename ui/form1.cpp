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
#include "base/number_format.h"
#include "pass/load_log.h"
#include "ui/channel_chart.h"
#include "ui/file_dialog.h"
#include "ui/info_window.h"
#include "ui/lamp.h"
#include "ui/message_boxes.h"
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

}  // namespace

// While a load runs: the form knows its host (to stop it) and the Open
// command waits. Undone however the load ends.
class Form1::ActiveLoad {
 public:
  ActiveLoad(Form1& form, WindowLoadHost& host) : form_(form) {
    form_.activeLoad_ = &host;
    form_.menuFileOpen_->setEnabled(false);
  }
  ~ActiveLoad() {
    form_.activeLoad_ = nullptr;
    form_.menuFileOpen_->setEnabled(true);
  }
  ActiveLoad(const ActiveLoad&) = delete;
  ActiveLoad& operator=(const ActiveLoad&) = delete;

 private:
  Form1& form_;
};

Form1::Form1(FileDialog* dialog, MessageBoxes* boxes, QWidget* parent)
    : QMainWindow(parent),
      ownDialog_(dialog ? nullptr : std::make_unique<FileDialog>()),
      ownBoxes_(boxes ? nullptr : std::make_unique<MessageBoxes>()),
      commonDialog1_(dialog ? *dialog : *ownDialog_),
      messageBoxes_(boxes ? *boxes : *ownBoxes_),
      decimalMark_(QLocale().decimalPoint().toStdString()) {
  BuildControls();
  BuildMenus();
  msChart1_->SetDecimalMark(Utf8(decimalMark_));
  ConnectHandlers();
  layout()->setSizeConstraint(QLayout::SetFixedSize);  // not resizable

  Form_Load();
  CentreOnScreen();
}

Form1::~Form1() = default;

void Form1::ConnectHandlers() {
  connect(hScroll1_, &QScrollBar::valueChanged, this, &Form1::HScroll1_Change);
  for (int i = 0; i < kChannelCount; ++i) {
    connect(option1_[i], &QRadioButton::clicked, this, [this, i] { SelectChannel(i); });
  }
  connect(msChart1_, &ChannelChart::RowClicked, this, &Form1::MSChart1_RowClicked);
  connect(msChart1_, &ChannelChart::FilesDropped, this, &Form1::MSChart1_FilesDropped);
  connect(menuFileOpen_, &QAction::triggered, this, &Form1::MenuFileOpen_Click);
  connect(menuFileExit_, &QAction::triggered, this, &Form1::MenuFileExit_Click);
  connect(mnuInfo_, &QAction::triggered, this, &Form1::MnuInfo_Click);
  connect(text7_, &QLineEdit::textChanged, this, &Form1::Text7_Change);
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
  const kvt::TelemetryRecord record = records_.Record(n);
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
                  Decimal(RecordCount()));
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

  const int count = RecordCount();
  msChart1_->SetRowCount(count);
  for (int i = 1; i <= count; ++i) {
    msChart1_->SetRow(i);
    msChart1_->SetColumn(1);
    // The value goes to the chart as text at full precision, with the locale's decimal mark.
    std::string number = FormatRoundTrip(records_.Value(i, c));
    if (const auto point = number.find('.'); point != std::string::npos) number.replace(point, 1, decimalMark_);
    msChart1_->SetData(QString::fromStdString(number));
    msChart1_->SetRowLabel(RowLabelText(records_.Timestamp(i), i));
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
  const ActiveLoad active(*this, host);
  logPath_ = QFile::encodeName(path).toStdString();
  // Only a regular file: a pipe or a device might never end.
  const kvt::LoadSummary summary = kvt::LoadLog(framer_, logPath_, host, kvt::LogKind::RegularFile);
  if (summary.result == kvt::LoadResult::Interrupted) return std::nullopt;
  return summary;
}

bool Form1::ReportSwitchOn() const { return writeTLMFile_->isChecked(); }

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

void Form1::ShowIoFailure(const kvt::IoFailure& failure) { messageBoxes_.ShowIoFailure(this, failure); }

void Form1::ShowReportsRefused(kvt::ReportRefusal refusal, const std::string& path) {
  messageBoxes_.ShowNotice(this, QStringLiteral("No report files were written for this log: %1.")
                                     .arg(QFile::decodeName(QByteArray::fromStdString(kvt::RefusalText(refusal, path)))));
}

void Form1::closeEvent(QCloseEvent* event) {
  // Nothing is left to show a running load.
  if (activeLoad_) activeLoad_->RequestStop();
  QMainWindow::closeEvent(event);
}

}  // namespace kvt::ui
