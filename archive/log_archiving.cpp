/*
 * Archives one log file. LoadLog runs the framer and passes each decoded record to ArchiveHost,
 * which hands it to an ArchiveWriter. The whole log goes into one batch. That batch is committed
 * only when the load ends without a stop request, without a failed record and without an
 * unreadable log.
 */
#include "archive/log_archiving.h"

#include "archive/archive_writer.h"

namespace kvt {
namespace {

// The load without reports: every record goes to the archive.
class ArchiveHost : public LoadHost {
 public:
  ArchiveHost(ArchiveWriter& writer, const std::function<bool()>& stop) : writer_(writer), stop_(stop) {}

  bool ReportSwitchOn() override { return false; }
  void RecordDecoded(int slot, const Payload& payload, std::string_view timestamp,
                     std::optional<std::int64_t> /*timeMs*/) override {
    // After the first failure, later records are not passed on; YieldDue then reports true and
    // Yield stops the load.
    if (failure_.empty()) failure_ = writer_.Record(slot, payload, timestamp);
  }
  bool YieldDue() override {
    if (!failure_.empty()) return true;
    // `stop` is asked until it once answers true, and that answer is then kept; an empty function
    // is never called.
    if (!stopped_ && stop_) stopped_ = stop_();
    return stopped_;
  }
  // Every yield stops the load, since YieldDue reports one due only after a failure or a stop.
  LoadControl Yield() override { return LoadControl::Stop; }
  void IoFailed(const IoFailure& failure) override {
    // Only the first read failure is kept.
    if (readFailure_.empty()) readFailure_ = failure.path + ": " + failure.systemText;
  }

  const std::string& Failure() const { return failure_; }
  const std::string& ReadFailure() const { return readFailure_; }
  bool Stopped() const { return stopped_; }

 private:
  ArchiveWriter& writer_;
  // A reference to the caller's function: the host lives only within ArchiveLog, inside the
  // caller's lifetime of `stop`.
  const std::function<bool()>& stop_;
  std::string failure_;
  std::string readFailure_;
  bool stopped_ = false;
};

}  // namespace

LogArchiving ArchiveLog(ArchiveStore& store, const std::string& station, const std::string& path,
                        const std::function<bool()>& stop) {
  LogArchiving archiving;
  ArchiveWriter writer(store, station, FileSourceName("log", path));
  ArchiveHost host(writer, stop);
  LogFramer framer;
  archiving.result = LoadLog(framer, path, host, LogKind::ArchivedFile).result;
  archiving.readFailure = host.ReadFailure();
  // The writer's batch, never committed, is rolled back as it goes.
  archiving.stopped = host.Stopped() || (stop && stop());
  // A stopped or unreadable log reports no failure and no counts.
  if (archiving.stopped || archiving.result == LoadResult::LogUnreadable) return archiving;
  archiving.failure = host.Failure();
  // Commits only when no record failed; a failed batch was already dropped by the writer.
  if (archiving.failure.empty()) archiving.failure = writer.Commit();
  if (archiving.failure.empty()) archiving.counts = writer.Counts();
  return archiving;
}

}  // namespace kvt
