#pragma once
// The chart as a picture file: PNG, SVG or PDF, chosen by the file's suffix.

#include <QString>

#include <optional>

class QCustomPlot;

namespace kvt::ui {

// The filter of the export dialog, in the "Caption|pattern|..." form.
inline constexpr char kChartExportFilter[] =
    "PNG Image (*.png)|*.png|SVG Drawing (*.svg)|*.svg|PDF Document (*.pdf)|*.pdf";

// Writes `chart` as it shows now to `path`; what went wrong, if anything.
std::optional<QString> ExportChart(QCustomPlot& chart, const QString& path);

}  // namespace kvt::ui
