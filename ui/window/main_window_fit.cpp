// The main window as a whole: its caption, its icon, the client area with
// its panels (each places its own controls, in twips), and the layout's
// scale, which shrinks the window where it would not fit its screen. Text
// sizes are in points, drawn at the layout's scale too.

#include <QLayout>
#include <QMenuBar>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <cmath>

#include "ui/control_names.h"
#include "ui/window/layout_placements.h"
#include "ui/layout_scale.h"
#include "ui/resources.h"
#include "ui/twips.h"
#include "ui/window/bottom_bar.h"
#include "ui/window/chart_panel.h"
#include "ui/window/main_window.h"
#include "ui/window/record_bar.h"
#include "ui/window/status_panel.h"
#include "ui/window/telemetry_panel.h"

namespace kvt::ui {
namespace {

constexpr char kCaption[] = "  ZEVORIN Pellucor -  Pexabus Boot Loader Telemetry Decoder";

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

  recordBar_ = new RecordBar(client_);
  telemetryPanel_ = new TelemetryPanel(loadSettings_.decimalMark, client_);
  statusPanels_ = {new StatusPanel(Status1Layout(), client_), new StatusPanel(Status2Layout(), client_)};
  chartPanel_ = new ChartPanel(client_);
  bottomBar_ = std::make_unique<BottomBar>(client_);
}

void MainWindow::ApplyLayoutScale(double scale) {
  fit_.scale = scale;
  setFont(LayoutFont(kLayoutFontPoints, false, scale));
  menuBar()->setFont(font());
  client_->setFixedSize(TwipsSize(kClientWidthTwips, kClientHeightTwips, LogicalDpi() * scale));
  recordBar_->ApplyLayoutScale(scale);
  telemetryPanel_->ApplyLayoutScale(scale);
  for (StatusPanel* panel : statusPanels_) panel->ApplyLayoutScale(scale);
  chartPanel_->ApplyLayoutScale(scale);
  bottomBar_->ApplyLayoutScale(scale);
  adjustSize();
}

void MainWindow::FitToScreen(bool recentre) {
  const QScreen* screen = this->screen();
  if (!screen || fit_.fitting) return;
  fit_.fitting = true;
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
  const QSize client = TwipsSize(kClientWidthTwips, kClientHeightTwips, LogicalDpi());
  const int menuBarHeight = static_cast<int>(menuBar()->sizeHint().height() / fit_.scale);
  double scale = FittingScale(QSize(client.width(), client.height() + menuBarHeight), margins, available);
  // Once shown the window only ever shrinks: it does not grow as the frame turns out thinner.
  if (shown ? scale < fit_.scale - 0.001 : std::abs(scale - fit_.scale) > 0.001) ApplyLayoutScale(scale);
  // The menu bar does not shrink quite in proportion: a step or two more where it still does not fit.
  for (int step = 0; step < 3; ++step) {
    const QSize outer = size().grownBy(margins);
    const double overflow = std::min(double(available.width()) / outer.width(), double(available.height()) / outer.height());
    if (overflow >= 1.0) break;
    ApplyLayoutScale(fit_.scale * overflow * 0.995);
  }

  // Centred in the screen's free area, and all of it on the screen.
  const QSize outer = size().grownBy(margins);
  QPoint topLeft = recentre ? available.center() - QPoint(outer.width() / 2, outer.height() / 2) : pos();
  topLeft.setX(std::max(available.left(), std::min(topLeft.x(), available.right() + 1 - outer.width())));
  topLeft.setY(std::max(available.top(), std::min(topLeft.y(), available.bottom() + 1 - outer.height())));
  if (topLeft != pos()) move(topLeft);
  fit_.fitting = false;
}

}  // namespace kvt::ui
