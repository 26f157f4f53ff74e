#pragma once
// A short text kept in a fixed-size slot, so that copying it is a copy of a
// size known when compiling: a few moves instead of a call. Tables of texts
// made once (a channel's 256 values, say) are written out this way.

#include <array>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace kvt {

template <std::size_t kSlot>
struct ShortText {
  std::array<char, kSlot> bytes{};
  std::uint8_t length = 0;

  static ShortText Of(std::string_view text) {
    ShortText made;
    assert(text.size() <= kSlot);
    made.length = static_cast<std::uint8_t>(text.copy(made.bytes.data(), kSlot));
    return made;
  }

  // Writes the text at `out`, which has room for the whole slot; returns the text's end.
  char* WriteTo(char* out) const {
    std::memcpy(out, bytes.data(), kSlot);
    return out + length;
  }
};

}  // namespace kvt
