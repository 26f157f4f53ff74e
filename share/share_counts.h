#pragma once
// What became of the frames shared with a telemetry database so far.

namespace kvt {

struct ShareCounts {
  int sent = 0;     // taken by the server
  int queued = 0;   // waiting on disk, the one being sent included
  int failed = 0;   // refused for good and dropped
  int ignored = 0;  // files in the queue folder that are not frames of ours
};

}  // namespace kvt
