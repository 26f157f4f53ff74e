// Any bytes as the settings the core reads: the comment's settings file
// (varkvt.ini) and the station's position typed for sharing ("LAT,LON").

#include <cmath>
#include <cstdint>
#include <string_view>

#include "base/settings_comment.h"
#include "base/utf8.h"
#include "fuzz/fuzz_support.h"
#include "share/share_settings.h"

using kvt::fuzz::Expect;

// Feeds the same bytes to two independent readers, the settings comment and the shared position,
// and checks what each promises. A comment exists exactly when the input is non-empty, is valid
// UTF-8 with no CR or LF, and is at most twice kMaxCommentBytes long. When the first line is short
// enough and valid UTF-8, it must come back unchanged: "abc\r\nx" gives "abc", and input with no
// line end is taken whole. A position always comes with an empty error and a finite latitude and
// longitude in range; otherwise there is a reason.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  const auto comment = kvt::SettingsCommentOf(bytes);
  Expect(comment.has_value() == (size > 0), "a comment whenever the file holds bytes");
  if (comment) {
    Expect(kvt::IsUtf8(*comment), "the comment is UTF-8");
    Expect(comment->find_first_of("\r\n") == std::string::npos, "the comment is one line");
    const std::string_view firstLine = bytes.substr(0, bytes.find_first_of("\r\n"));
    if (firstLine.size() < kvt::kMaxCommentBytes && kvt::IsUtf8(firstLine)) {
      Expect(*comment == firstLine, "a UTF-8 first line is the comment as it is");
    }
    Expect(comment->size() <= 2 * kvt::kMaxCommentBytes, "at most two bytes of UTF-8 for a byte read");
  }

  const kvt::PositionParse position = kvt::ParsePosition(bytes);
  Expect(position.position.has_value() == position.error.empty(), "a position, or a reason");
  if (position.position) {
    Expect(std::isfinite(position.position->latitude) && std::fabs(position.position->latitude) <= 90,
           "a latitude from -90 to 90");
    Expect(std::isfinite(position.position->longitude) && std::fabs(position.position->longitude) <= 180,
           "a longitude from -180 to 180");
  }
  return 0;
}
