#include "load/load_log.h"

#include "load/log_loader.h"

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
  LogLoader loader(framer, host);
  loader.Begin(path);
  while (loader.Running()) {
    const auto bytes = log.Read();
    if (log.Ended()) break;
    loader.Feed(bytes);  // none from a silent FIFO: the host gets its turn all the same
  }
  if (log.ReadError()) loader.ReadFailed(*log.ReadError());
  return loader.End();
}

}  // namespace kvt
