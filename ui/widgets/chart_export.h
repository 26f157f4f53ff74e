#pragma once
// The chart as a picture file: PNG, SVG or PDF, chosen by the file's suffix.
// The picture tells what it shows (ChannelChart::ExportView): the channel
// and its unit, the log, and the span of the records drawn.

#include <QString>

#include <optional>


namespace kvt::ui {

class ChannelChart;

// The filter of the export dialog, in the "Caption|pattern|..." form.
inline constexpr char kChartExportFilter[] =
    "PNG Image (*.png)|*.png|SVG Drawing (*.svg)|*.svg|PDF Document (*.pdf)|*.pdf";

// Writes `chart` as it shows now to `path`, naming `logName` (the log's file
// name); what went wrong, if anything.
std::optional<QString> ExportChart(ChannelChart& chart, const QString& path, const QString& logName);

}  // namespace kvt::ui
