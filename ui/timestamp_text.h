#pragma once
// The parts of a record's timestamp that the window shows. Timestamps are the
// bytes of the log's timestamp frames: they are cut by byte positions first
// and only then read as UTF-8 text.

#include <QString>

#include <string_view>

namespace kvt::ui {

// The timestamp box: characters 6 to 33 (fewer when the text is shorter), or
// "no timestamp" for a record stored before any timestamp frame.
QString TimestampBoxText(std::string_view timestamp);

// A chart row's label: characters 17 to 24 of the timestamp (the time of day
// in the usual log format), or the row number when there is no timestamp.
QString RowLabelText(std::string_view timestamp, int row);

}  // namespace kvt::ui
