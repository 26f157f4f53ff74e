#include "pass/load_log.h"

#include "pass/load_pass.h"

namespace kvt {

LoadSummary LoadLog(LogFramer& framer, const std::string& path, LoadHost& host, LogKind kind) {
  // The log is opened first: a log that cannot be read leaves earlier reports alone.
  LogFile log;
  if (auto failure = log.Open(path, kind)) {
    LoadSummary summary;
    summary.result = LoadResult::LogUnreadable;
    summary.ioFailed = true;
    host.IoFailed(*failure);
    return summary;
  }
  LoadPass pass(framer, host);
  pass.Begin(path);
  while (pass.Running()) {
    const auto bytes = log.Read();
    if (log.Ended()) break;
    pass.Feed(bytes);  // none from a silent FIFO: the host gets its turn all the same
  }
  if (log.ReadError()) pass.ReadFailed(*log.ReadError());
  return pass.End();
}

}  // namespace kvt
