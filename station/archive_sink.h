#pragma once
// --archive on a live reception: the reception's records go into the
// mission archive as they are decoded, committed about once a second and
// when the reception ends. A failure is told once, until the archive takes
// records again.

#include <optional>
#include <string>
#include <vector>

#include "archive/archive_writer.h"
#include "station/reception_engine.h"

namespace kvt {

class ArchiveSink : public ReceptionSink {
 public:
  // `source` as the archive keeps it ("live localhost:8001"); `station` the comment.
  ArchiveSink(ArchiveStore& store, std::string station, std::string source);

  std::string_view Name() const override { return "archive"; }
  void RecordReceived(int slot, const Payload& payload, std::string_view timestamp) override;
  void Stepped(Clock::time_point now) override;
  void Close() override;
  std::vector<std::string> TakeNews() override;

  // Every record of the commits so far.
  const AddCounts& Counts() const { return writer_.Counts(); }

 private:
  void Commit(Clock::time_point now);
  void Tell(const std::string& failure);

  ArchiveWriter writer_;
  std::optional<Clock::time_point> lastCommit_;
  std::string toldFailure_;
  std::vector<std::string> news_;
};

}  // namespace kvt
