// What every command says at its end: errors on standard error, and the
// output checked once it is flushed.

#include <cstdio>

#include "archive_cli/commands.h"
#include "base/program.h"

namespace kvt::archive_cli {

void PrintArchiveError(const std::string& text) {
  std::fprintf(stderr, "%s: %s\n", kArchiveProgramName.data(), text.c_str());
}

int Finish(cli::OutputStream& out, int status) {
  if (const auto failure = out.Finish()) {
    PrintArchiveError(failure->path + ": " + failure->systemText);
    return 2;
  }
  return status;
}

}  // namespace kvt::archive_cli
