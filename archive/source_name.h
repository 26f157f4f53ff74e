#pragma once
// The name under which the archive keeps a file as a source of receptions.
//
// A file is known by its content, not by its path: a log copied, moved or
// opened again under another comment is the same source, so its frames are
// known and add nothing the second time. A log that grows (a reception
// recorded into it again) is another source; its frames already in the
// archive are then known as its station's receptions from the earlier one.

#include <string>
#include <string_view>

namespace kvt {

// "KIND xxh128:DIGEST" for a regular file (the 128-bit XXH3 digest of its
// bytes, in hex), read now in full; for anything else (a FIFO, a file that
// cannot be read) "KIND PATH" with the path made absolute, without reading it.
std::string FileSourceName(std::string_view kind, const std::string& path);

}  // namespace kvt
