// The mission window's controls: the chart panel (channel switches, the
// range row, the charts and status rows that scroll) and the menus.

#include <QAction>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "decoder/channels.h"
#include "ui/mission/mission_window.h"
#include "ui/mission/status_timeline.h"
#include "ui/mission/trend_charts.h"

namespace kvt::ui {

QWidget* MissionWindow::BuildChartPanel() {
  auto* panel = new QWidget;
  auto* layout = new QVBoxLayout(panel);
  layout->setContentsMargins(0, 6, 6, 0);

  // Four to a row, so that the window fits a small screen; the status bits' switch in the last place.
  constexpr int kBoxesPerRow = 4;
  auto* channels = new QGridLayout;
  channels->setHorizontalSpacing(16);
  for (int c = 0; c < kChannelCount; ++c) {
    auto* box = new QCheckBox(TrendCharts::ChannelLabel(c));
    box->setObjectName(QStringLiteral("channel%1").arg(c + 1));
    box->setShortcut(QKeySequence(QStringLiteral("Alt+%1").arg(c + 1)));
    box->setToolTip(tr("Show %1 (Alt+%2)").arg(TrendCharts::ChannelLabel(c)).arg(c + 1));
    connect(box, &QCheckBox::toggled, this, &MissionWindow::ChannelsToggled);
    channelBoxes_[static_cast<std::size_t>(c)] = box;
    channels->addWidget(box, c / kBoxesPerRow, c % kBoxesPerRow);
  }
  channels->setColumnStretch(kBoxesPerRow, 1);

  auto* rangeRow = new QHBoxLayout;
  auto makeEdit = [&](const QString& name) {
    auto* edit = new QDateTimeEdit;
    edit->setObjectName(name);
    edit->setTimeSpec(Qt::UTC);
    edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    edit->setCalendarPopup(true);
    edit->setSpecialValueText(tr("none yet"));
    connect(edit, &QDateTimeEdit::editingFinished, this, &MissionWindow::RangeEdited);
    return edit;
  };
  fromEdit_ = makeEdit(QStringLiteral("rangeFrom"));
  toEdit_ = makeEdit(QStringLiteral("rangeTo"));
  auto* fromLabel = new QLabel(tr("&From"));
  fromLabel->setBuddy(fromEdit_);
  auto* toLabel = new QLabel(tr("&To"));
  toLabel->setBuddy(toEdit_);
  wholeButton_ = new QPushButton(tr("&Whole Mission"));
  wholeButton_->setObjectName(QStringLiteral("wholeMission"));
  connect(wholeButton_, &QPushButton::clicked, this, [this] { charts_->ShowAll(); });
  statusBox_ = new QCheckBox(tr("&Status Bits"));
  statusBox_->setObjectName(QStringLiteral("statusBits"));
  connect(statusBox_, &QCheckBox::toggled, this, [this](bool on) {
    timeline_->setVisible(on);
    // The charts' time axis starts where the timeline's row names end.
    charts_->SetMinimumLeftMargin(on ? timeline_->LabelWidth() : 0);
    charts_->SetStatusWanted(on);
  });
  // Room after the text: the mnemonic's label is measured a little short of its drawn width.
  for (QLabel* label : {fromLabel, toLabel}) label->setMinimumWidth(label->sizeHint().width() + label->fontMetrics().horizontalAdvance(QLatin1Char('M')));
  rangeRow->addWidget(fromLabel);
  rangeRow->addWidget(fromEdit_);
  rangeRow->addSpacing(8);
  rangeRow->addWidget(toLabel);
  rangeRow->addWidget(toEdit_);
  rangeRow->addSpacing(8);
  rangeRow->addWidget(wholeButton_);
  rangeRow->addStretch(1);
  channels->addWidget(statusBox_, (kChannelCount) / kBoxesPerRow, kChannelCount % kBoxesPerRow);

  charts_ = new TrendCharts;
  charts_->setObjectName(QStringLiteral("trendCharts"));
  charts_->setToolTip(tr("Wheel: zoom; drag: pan; double click: the whole mission"));
  timeline_ = new StatusTimeline;
  timeline_->setObjectName(QStringLiteral("statusTimeline"));
  timeline_->hide();
  // The charts share the height there is; where they and the status rows need more, they scroll.
  auto* chartArea = new QWidget;
  auto* chartColumn = new QVBoxLayout(chartArea);
  chartColumn->setContentsMargins(0, 0, 0, 0);
  chartColumn->setSpacing(0);
  chartColumn->addWidget(charts_, 1);
  chartColumn->addWidget(timeline_);
  auto* chartScroll = new QScrollArea;
  chartScroll->setObjectName(QStringLiteral("chartScroll"));
  chartScroll->setFrameShape(QFrame::NoFrame);
  chartScroll->setWidgetResizable(true);
  chartScroll->setWidget(chartArea);
  message_ = new QLabel;
  message_->setObjectName(QStringLiteral("missionMessage"));
  message_->setWordWrap(true);
  message_->hide();

  layout->addLayout(rangeRow);
  layout->addLayout(channels);
  layout->addWidget(message_);
  layout->addWidget(chartScroll, 1);

  return panel;
}

void MissionWindow::BuildMenus() {
  QMenu* file = menuBar()->addMenu(tr("&File"));
  exportSelection_ = file->addAction(tr("&Export Selection…"));
  exportSelection_->setObjectName(QStringLiteral("exportSelection"));
  exportSelection_->setShortcut(QKeySequence(tr("Ctrl+E")));
  file->addSeparator();
  QAction* close = file->addAction(tr("&Close"), this, &QWidget::close);
  close->setShortcut(QKeySequence::Close);

  QMenu* view = menuBar()->addMenu(tr("&View"));
  QAction* whole = view->addAction(tr("&Whole Mission"), this, [this] { charts_->ShowAll(); });
  whole->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_0));
  QAction* zoomIn = view->addAction(tr("Zoom &In"), this, [this] { ZoomBy(0.5); });
  zoomIn->setShortcuts({QKeySequence::ZoomIn, QKeySequence(Qt::CTRL | Qt::Key_Equal)});
  QAction* zoomOut = view->addAction(tr("Zoom &Out"), this, [this] { ZoomBy(2.0); });
  zoomOut->setShortcut(QKeySequence::ZoomOut);
  QAction* earlier = view->addAction(tr("&Earlier"), this, [this] { PanBy(-0.25); });
  earlier->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Left));
  QAction* later = view->addAction(tr("&Later"), this, [this] { PanBy(0.25); });
  later->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Right));
  view->addSeparator();
  QAction* status = view->addAction(tr("&Status Bits"));
  status->setCheckable(true);
  status->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_B));
  connect(status, &QAction::toggled, statusBox_, &QCheckBox::setChecked);
  connect(statusBox_, &QCheckBox::toggled, status, &QAction::setChecked);
  QAction* reload = view->addAction(tr("&Reload"), this, &MissionWindow::ArchiveChanged);
  reload->setShortcut(QKeySequence::Refresh);
}

}  // namespace kvt::ui
