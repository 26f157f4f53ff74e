#pragma once
// A growing buffer of text that writers fill in place: Claim room, write
// into it, Commit the end. Nothing is zeroed or copied until it must grow.

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>

namespace kvt {

class TextChunk {
 public:
  // Room for `size` more bytes at the end.
  char* Claim(std::size_t size) {
    if (capacity_ - size_ < size) Grow(std::max({std::size_t{64 * 1024}, capacity_ * 2, size_ + size}));
    return bytes_.get() + size_;
  }
  void Commit(char* end) { size_ = static_cast<std::size_t>(end - bytes_.get()); }
  void Append(std::string_view text) {
    if (text.empty()) return;
    char* out = Claim(text.size());
    std::memcpy(out, text.data(), text.size());
    size_ += text.size();
  }

  // Room for `size` bytes in all, made now.
  void Reserve(std::size_t size) {
    if (capacity_ < size) Grow(size);
  }

  std::string_view Text() const { return {bytes_.get(), size_}; }
  std::size_t Size() const { return size_; }
  std::size_t Capacity() const { return capacity_; }
  bool Empty() const { return size_ == 0; }
  void Clear() { size_ = 0; }

 private:
  void Grow(std::size_t capacity) {
    std::unique_ptr<char[]> grown(new char[capacity]);
    if (size_ > 0) std::memcpy(grown.get(), bytes_.get(), size_);
    bytes_ = std::move(grown);
    capacity_ = capacity;
  }

  std::unique_ptr<char[]> bytes_;
  std::size_t capacity_ = 0;
  std::size_t size_ = 0;
};

}  // namespace kvt
