#pragma once
// The object names of the window's controls, said once. They are the names of
// the original layout (Text7, HScroll1, Option1_0, ...); the window gives them
// to its controls, and tests, the screenshot tool and the benchmark find the
// controls by them. A name ending in "_" is a row's: Indexed(kValueBox, 3).

#include <QString>

namespace kvt::ui::names {

// The main window and its client area.
inline constexpr char kMainWindow[] = "Form1";
inline constexpr char kClientArea[] = "client";
inline constexpr char kTopEdgeRule[] = "Line1";
inline constexpr char kTopBarRule[] = "Line2";  // under the record bar

// The record bar at the top.
inline constexpr char kTimestampBox[] = "Text3_0";
inline constexpr char kRouteBox[] = "Text3_3";
inline constexpr char kHexDumpBox[] = "Text6";
inline constexpr char kRecordScrollBar[] = "HScroll1";
inline constexpr char kCounterBox[] = "Text2";

// The telemetry frame: one row a channel, then the EDAC counter.
inline constexpr char kTelemetryFrame[] = "Frame2";
inline constexpr char kChannelOption[] = "Option1";  // indexed by channel
inline constexpr char kChannelLabel[] = "Label1";    // indexed by channel
inline constexpr char kValueBox[] = "Text1";         // indexed by channel
inline constexpr char kUnitLabel[] = "Label2";       // indexed by channel
inline constexpr char kEdacLabel[] = "Label5";
inline constexpr char kEdacBox[] = "Text5";

// The two status frames: one row a bit, lamp k showing bit 7 - k.
inline constexpr char kStatus1Frame[] = "Frame3";
inline constexpr char kStatus1Lamp[] = "Shape1";   // indexed by row
inline constexpr char kStatus1Label[] = "Label3";  // indexed by row
inline constexpr char kStatus2Frame[] = "Frame4";
inline constexpr char kStatus2Lamp[] = "Shape2";   // indexed by row
inline constexpr char kStatus2Label[] = "Label4";  // indexed by row

// The chart and the bottom bar.
inline constexpr char kChartFrame[] = "Frame1";
inline constexpr char kChart[] = "MSChart1";
inline constexpr char kCommentBox[] = "Text7";
inline constexpr char kPathBox[] = "Text4";

// The menus and their commands.
inline constexpr char kFileMenu[] = "MnuFile";
inline constexpr char kOpenCommand[] = "MenuFileOpen";
inline constexpr char kOpenOtherStationCommand[] = "MenuFileOpenOtherStation";
inline constexpr char kImportCommand[] = "MenuFileImport";
inline constexpr char kReceiveCommand[] = "MenuFileReceive";
inline constexpr char kStopReceivingCommand[] = "MenuFileStopReceiving";
inline constexpr char kReceiveSoundCommand[] = "MenuFileReceiveSound";
inline constexpr char kDecodeRecordingCommand[] = "MenuFileDecodeRecording";
inline constexpr char kExportCommand[] = "MenuFileExport";
inline constexpr char kRecentLog[] = "RecentLog";  // every recent log's command
inline constexpr char kExitCommand[] = "MenuFileExit";
inline constexpr char kSettingsMenu[] = "MnuSettings";
inline constexpr char kReportSwitch[] = "WriteTLMFile";
inline constexpr char kShareCommand[] = "ShareFrames";
inline constexpr char kPassReceptionCommand[] = "ReceiveDuringPasses";
inline constexpr char kKeepInArchiveSwitch[] = "KeepInArchive";
inline constexpr char kStationCommand[] = "SettingsStation";
inline constexpr char kLimitsCommand[] = "SettingsLimits";
inline constexpr char kViewMenu[] = "MnuView";
inline constexpr char kByTimeCommand[] = "ViewByTime";
inline constexpr char kByRecordCommand[] = "ViewByRecord";
inline constexpr char kMissionCommand[] = "ViewMission";
inline constexpr char kInfoCommand[] = "MnuInfo";

// The Info window.
inline constexpr char kInfoWindow[] = "Info";
inline constexpr char kInfoTitle[] = "Label1";
inline constexpr char kInfoVersionFrame[] = "Frame1";
inline constexpr char kInfoVersion[] = "Label2";
inline constexpr char kInfoAuthorship[] = "Label3";
inline constexpr char kInfoTeam[] = "Label4";
inline constexpr char kInfoPicture[] = "Image1";
inline constexpr char kInfoHomepageCaption[] = "Label5";
inline constexpr char kInfoHomepage[] = "Label6";
inline constexpr char kInfoEmailCaption[] = "Label7";
inline constexpr char kInfoEmail[] = "Label8";

// The name of a row's control: Indexed(kValueBox, 3) is "Text1_3".
inline QString Indexed(const char* name, int index) {
  return QStringLiteral("%1_%2").arg(QLatin1String(name)).arg(index);
}

}  // namespace kvt::ui::names
