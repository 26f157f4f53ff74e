#include "cli/output_stream.h"

namespace kvt::cli {
namespace {
constexpr const char* kName = "standard output";
}

void OutputStream::Write(std::string_view text) {
  if (failure_ || text.empty()) return;
  if (std::fwrite(text.data(), 1, text.size(), file_) != text.size()) failure_ = LastIoFailure(kName);
}

std::optional<IoFailure> OutputStream::Finish() {
  if (!failure_ && std::fflush(file_) != 0) failure_ = LastIoFailure(kName);
  return failure_;
}

}  // namespace kvt::cli
