#pragma once
// A list that grows in fixed blocks: what it holds is never moved or copied
// as it grows, so a table of millions of entries costs no more than its
// entries, and no regrowth doubles it for a moment.

#include <array>
#include <cstddef>
#include <memory>
#include <vector>

namespace kvt {

template <typename T, std::size_t kBlockSize>
class BlockList {
 public:
  std::size_t Size() const { return size_; }

  void PushBack(const T& value) {
    if (size_ == blocks_.size() * kBlockSize) blocks_.push_back(std::make_unique_for_overwrite<Block>());
    (*blocks_[size_ / kBlockSize])[size_ % kBlockSize] = value;
    ++size_;
  }

  const T& operator[](std::size_t i) const { return (*blocks_[i / kBlockSize])[i % kBlockSize]; }
  T& operator[](std::size_t i) { return (*blocks_[i / kBlockSize])[i % kBlockSize]; }

  void Clear() {
    blocks_.clear();
    blocks_.shrink_to_fit();
    size_ = 0;
  }

 private:
  using Block = std::array<T, kBlockSize>;
  std::vector<std::unique_ptr<Block>> blocks_;
  std::size_t size_ = 0;
};

}  // namespace kvt
