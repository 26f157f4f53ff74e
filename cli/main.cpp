// zevorin-kvt-decode: the load of the window, for logs named on the
// command line, without a window.

#include <algorithm>
#include <csignal>
#include <memory>
#include <cstdio>
#include <set>
#include <span>

#include <unistd.h>

#include "archive/archive_store.h"
#include "base/program.h"
#include "base/settings_comment.h"
#include "cli/audio_reception.h"
#include "cli/command_line.h"
#include "cli/decode_log.h"
#include "cli/import_export.h"
#include "cli/live_reception.h"
#include "cli/locale_decimal_mark.h"
#include "cli/output_stream.h"
#include "cli/pass_service.h"
#include "cli/stop_signals.h"
#include "reports/report_paths.h"

using namespace kvt;
using namespace kvt::cli;

namespace {

// Two logs of one call whose reports would land in the same files: the later
// one's replace the earlier one's (p.1.kss and p.2.kss both write p.tlm).
void WarnOfSharedReports(const std::vector<std::string>& logs) {
  std::set<std::string> seen;
  for (const std::string& log : logs) {
    const ReportPaths paths = ReportPathsFor(log);
    if (!seen.insert(paths.reportPath).second) {
      PrintError(log, "warning: its reports " + paths.reportPath + " and " + paths.csvPath +
                          " replace those of an earlier log of this call");
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  const CommandLine line =
      ParseCommandLine(std::span<const char* const>(argv + 1, static_cast<std::size_t>(argc - 1)));
  switch (line.action) {
    case CommandLine::Action::Help:
      std::fputs(UsageText().c_str(), stdout);
      return 0;
    case CommandLine::Action::Version:
      std::fputs(VersionLine(kDecoderProgramName).c_str(), stdout);
      return 0;
    case CommandLine::Action::UsageError:
      std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", kDecoderProgramName.data(),
                   line.usageError.c_str(), kDecoderProgramName.data());
      return 2;
    case CommandLine::Action::Decode:
    case CommandLine::Action::AudioList:
      break;
  }
  CatchStopSignals();

  RunSettings settings;
  settings.writeReports = line.writeReports;
  settings.json = line.json;
  settings.comment = line.comment ? *line.comment : ReadSettingsComment(std::string(kSettingsFileName)).value_or("");
  // The process locale stays "C"; only the decimal mark is taken from the user's.
  settings.decimalMark = LocaleDecimalMark();
  if (settings.writeReports) WarnOfSharedReports(line.logs);
  settings.filesRead = line.logs;
  if (line.importExport) settings.filesRead.push_back(*line.importExport);

  // --archive: opened once for every log (or the reception).
  std::unique_ptr<ArchiveStore> archive;
  if (line.archive) {
    std::signal(SIGXFSZ, SIG_IGN);  // a file size limit fails the batch rather than ending the program
    OpenedArchive opened = ArchiveStore::Open(line.archive->empty() ? DefaultArchivePath() : *line.archive);
    if (!opened.store) {
      std::fprintf(stderr, "%s: %s\n", kDecoderProgramName.data(), opened.error.c_str());
      return 2;
    }
    archive = std::move(opened.store);
    settings.archive = archive.get();
  }

  OutputStream out(STDOUT_FILENO);
  if (line.action == CommandLine::Action::AudioList) {
    const int status = ListAudioDevices(out);
    return out.Finish() ? 2 : status;
  }
  if (line.live) {
    std::signal(SIGPIPE, SIG_IGN);  // a Dire Wolf that ended is told by its own words
    const int status = line.live->duringPasses ? ReceiveDuringPasses(*line.live, settings, out)
                       : line.live->audio      ? ReceiveAudio(*line.live, settings, out)
                                               : ReceiveLive(*line.live, settings, out);
    if (const auto failure = out.Finish()) {
      PrintError(failure->path, failure->systemText);
      return 2;
    }
    return status;
  }
  int status = 0;
  if (line.importExport &&
      !ImportExport(*line.importExport, line.logs.front(), {settings.json, line.mergeWindowMs}, out)) {
    status = 2;  // no log was written: nothing to decode
  } else {
    for (const std::string& log : line.logs) {
      status = std::max(status, ExitStatusOf(DecodeLog(log, settings, out)));
      if (StopSignal() != 0) break;
    }
  }
  if (const auto failure = out.Finish()) {
    PrintError(failure->path, failure->systemText);
    status = 2;
  }
  return StopSignal() != 0 ? 128 + StopSignal() : status;
}
