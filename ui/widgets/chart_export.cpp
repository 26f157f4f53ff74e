/*
 * Writes the chart to a PNG, PDF or SVG file picked by the path's suffix, with an unknown suffix
 * refused before anything is written. ExportChart holds a ChannelChart::ExportView for the whole
 * write, so the title, subtitle and axis label are in the picture and are taken away again when it
 * returns. The result is a message saying what went wrong, or nullopt once the file exists and is
 * not empty.
 */
#include "ui/widgets/chart_export.h"

#include <QFileInfo>
#include <QSvgGenerator>

#include <qcustomplot.h>

#include "ui/widgets/channel_chart.h"

namespace kvt::ui {
namespace {

// Pictures are twice the size on the screen: sharp when printed or zoomed.
constexpr double kPictureScale = 2.0;

// Draws the chart through a QCPPainter onto an SVG generator at the widget's own size, with a view
// box equal to the widget's rectangle; false if the painter cannot begin or end.
bool SaveSvg(QCustomPlot& chart, const QString& path, const QString& title) {
  QSvgGenerator svg;
  svg.setFileName(path);
  svg.setSize(chart.size());
  svg.setViewBox(chart.rect());
  svg.setTitle(title);
  QCPPainter painter;
  if (!painter.begin(&svg)) return false;
  chart.toPainter(&painter, chart.width(), chart.height());
  return painter.end();
}

}  // namespace

std::optional<QString> ExportChart(ChannelChart& chart, const QString& path, const QString& logName) {
  const QString suffix = QFileInfo(path).suffix().toLower();
  // The view lives until this function returns, so each format below draws the titled chart and
  // its destructor restores the layout afterwards.
  const ChannelChart::ExportView view(chart, logName);
  bool saved = false;
  if (suffix == u"png") {
    // Width and height 0 keep the chart's current size, scaled by kPictureScale.
    saved = chart.savePng(path, 0, 0, kPictureScale);
  } else if (suffix == u"pdf") {
    saved = chart.savePdf(path, 0, 0, QCP::epAllowCosmetic, QStringLiteral("zevorin-kvt"), view.Title());
  } else if (suffix == u"svg") {
    saved = SaveSvg(chart, path, view.Title());
  } else {
    return QStringLiteral("The chart can be written as .png, .svg or .pdf, not as \"%1\".").arg(path);
  }
  // An empty file counts as a failure even where the save call reported success.
  if (!saved || QFileInfo(path).size() == 0) return QStringLiteral("The chart could not be written to \"%1\".").arg(path);
  return std::nullopt;
}

}  // namespace kvt::ui
