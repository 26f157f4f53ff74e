// Halving a refused batch until its refused lines stand alone.

#include "archive_net/influx_batch.h"

#include <charconv>

namespace kvt {
namespace {

// The N of a partial write's "dropped=N" at the end of the server's words; -1 without one.
long DroppedCount(const std::string& message) {
  // The last "dropped=" counts. Its digits must run to the very end, so "… dropped=3" gives 3,
  // while "dropped=3\n" or "dropped=x" gives −1. The 8 is the length of "dropped=".
  const std::size_t at = message.rfind("dropped=");
  if (at == std::string::npos) return -1;
  const char* first = message.data() + at + 8;
  const char* last = message.data() + message.size();
  long dropped = 0;
  const auto [end, error] = std::from_chars(first, last, dropped);
  return error == std::errc() && end == last ? dropped : -1;
}

class Halver {
 public:
  Halver(InfluxWriter& writer, const std::vector<std::string>& lines, const std::function<bool()>& stopRequested)
      : writer_(writer), lines_(lines), stopRequested_(stopRequested) {}

  BatchWrite Run() {
    result_.write.outcome = InfluxWrite::Outcome::Written;
    // An empty batch is Written without any post.
    if (!lines_.empty()) Post(0, lines_.size());
    return std::move(result_);
  }

 private:
  // Lines [first, last).
  void Post(std::size_t first, std::size_t last) {
    std::string body;
    for (std::size_t i = first; i < last; ++i) body += lines_[i];
    InfluxWrite write = writer_.Write(body, stopRequested_);
    if (write.outcome == InfluxWrite::Outcome::Written) return;
    // Any other outcome, or a status that may pass later, ends the halving. result_.write then
    // holds that answer, and the lines not yet posted stay unposted.
    if (write.outcome != InfluxWrite::Outcome::Refused || !RefusedForGood(write.status)) {
      result_.write = std::move(write);
      return;
    }
    const std::size_t count = last - first;
    // A single line, or a batch the server says it dropped whole, is recorded line by line as
    // refused, with its index in `lines`.
    if (count == 1 || DroppedCount(write.message) == static_cast<long>(count)) {
      for (std::size_t i = first; i < last; ++i) result_.refused.push_back({i, write.status, write.message});
      return;
    }
    // Example: lines [0, 5) give middle 2, so [0, 2) and then [2, 5).
    const std::size_t middle = first + count / 2;
    Post(first, middle);
    // The second half is posted only while the first left no failure behind. A stop or outage in
    // one half ends the whole batch.
    if (result_.write.outcome == InfluxWrite::Outcome::Written) Post(middle, last);
  }

  // References to the caller's arguments: a Halver lives only within one WriteBatch call.
  InfluxWriter& writer_;
  const std::vector<std::string>& lines_;
  const std::function<bool()>& stopRequested_;
  BatchWrite result_;
};

}  // namespace

// These three statuses answer the lines themselves, so the same lines posted again would be
// refused again.
bool RefusedForGood(long status) { return status == 400 || status == 413 || status == 422; }

BatchWrite WriteBatch(InfluxWriter& writer, const std::vector<std::string>& lines,
                      const std::function<bool()>& stopRequested) {
  return Halver(writer, lines, stopRequested).Run();
}

}  // namespace kvt
