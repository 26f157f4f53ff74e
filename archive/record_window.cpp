#include "archive/record_window.h"

#include <algorithm>

#include "archive/record_key.h"

namespace kvt {
namespace {

// Read ahead of what a frame needs: the frames after it come soon after.
constexpr std::int64_t kReadAheadMs = 15 * 60'000;

}  // namespace

RecordWindow::FrameBytes RecordWindow::FrameBytes::Of(Bytes frame) {
  FrameBytes made;
  made.size = static_cast<std::uint8_t>(std::min(frame.size(), made.bytes.size()));
  std::copy_n(frame.begin(), made.size, made.bytes.begin());
  return made;
}

bool RecordWindow::Entry::ClaimedBy(const Stream& stream) const {
  return std::ranges::any_of(claims, [&](const Claim& c) { return c.station == stream.station && c.source == stream.source; });
}

int RecordWindow::Cover(sqlite::Statement& records, sqlite::Statement& receptions, std::int64_t fromMs,
                        std::int64_t toMs) {
  if (KeyOf(fromMs, 0) >= fromKey_ && KeyOf(toMs, 0) <= toKey_) return SQLITE_OK;
  Clear();
  const std::int64_t fromKey = KeyOf(fromMs, 0);
  const std::int64_t toKey = KeyOf(std::min(kMaxTimeMs, toMs + kReadAheadMs) + 1, 0);
  records.Bind(1, fromKey).Bind(2, toKey);
  int rc;
  while ((rc = records.Step()) == SQLITE_ROW) {
    const std::int64_t key = records.Int(0);
    const FrameBytes frame = FrameBytes::Of(records.Blob(1));
    const Claim first{records.Int(2), records.Int(3), records.Int(4)};
    entries_.emplace_hint(entries_.end(), key, Entry{frame, {first}});
    groups_[frame].keys.push_back(key);
    Index(key, first);
  }
  if (rc == SQLITE_DONE) {
    receptions.Bind(1, fromKey).Bind(2, toKey);
    while ((rc = receptions.Step()) == SQLITE_ROW) {
      const auto entry = entries_.find(receptions.Int(0));
      if (entry == entries_.end()) continue;
      const Claim claim{receptions.Int(1), receptions.Int(2), receptions.Int(3)};
      entry->second.claims.push_back(claim);
      Index(entry->first, claim);
    }
  }
  if (rc != SQLITE_DONE) {
    Clear();
    return rc;
  }
  fromKey_ = fromKey;
  toKey_ = toKey;
  return SQLITE_OK;
}

std::optional<std::int64_t> RecordWindow::Known(Bytes frame, std::int64_t source, std::int64_t offset) const {
  const FrameBytes bytes = FrameBytes::Of(frame);
  const auto [first, last] = claimed_.equal_range({source, offset});
  for (auto it = first; it != last; ++it) {
    if (entries_.at(it->second).frame == bytes) return it->second;
  }
  return std::nullopt;
}

std::optional<std::int64_t> RecordWindow::Unclaimed(Bytes frame, std::int64_t fromMs, std::int64_t toMs,
                                                    std::int64_t station, std::int64_t source) {
  const auto found = groups_.find(FrameBytes::Of(frame));
  if (found == groups_.end()) return std::nullopt;
  Group& group = found->second;
  const Stream stream{station, source};
  const auto begin = group.keys.begin();
  const std::size_t lo = static_cast<std::size_t>(std::lower_bound(begin, group.keys.end(), KeyOf(fromMs, 0)) - begin);
  const std::size_t hi = static_cast<std::size_t>(std::lower_bound(begin, group.keys.end(), KeyOf(toMs, 0)) - begin);
  std::size_t i = lo;
  const bool known = group.stream == stream && group.claimedFrom <= lo && lo < group.claimedTo;
  if (known) i = group.claimedTo;
  while (i < hi && entries_.at(group.keys[i]).ClaimedBy(stream)) ++i;
  if (!known) group.claimedFrom = lo;
  group.claimedTo = std::max(i, group.claimedFrom);
  group.stream = stream;
  if (i >= hi) return std::nullopt;
  return group.keys[i];
}

bool RecordWindow::HeardBy(std::int64_t key, std::int64_t station) const {
  const auto entry = entries_.find(key);
  return entry != entries_.end() &&
         std::ranges::any_of(entry->second.claims, [&](const Claim& c) { return c.station == station; });
}

std::optional<std::int64_t> RecordWindow::FreeKeyIn(std::int64_t timeMs) const {
  const std::int64_t first = KeyOf(timeMs, 0);
  const std::int64_t end = KeyOf(timeMs + 1, 0);
  auto after = entries_.lower_bound(end);
  if (after == entries_.begin() || std::prev(after)->first < first) return first;
  const std::int64_t next = std::prev(after)->first + 1;
  if (next >= end) return std::nullopt;
  return next;
}

void RecordWindow::Insert(std::int64_t key, Bytes frame, const Claim& claim) {
  if (!Holds(key)) return;
  const FrameBytes bytes = FrameBytes::Of(frame);
  entries_.insert_or_assign(key, Entry{bytes, {claim}});
  Index(key, claim);
  Group& group = groups_[bytes];
  const auto at = std::upper_bound(group.keys.begin(), group.keys.end(), key);
  const std::size_t p = static_cast<std::size_t>(at - group.keys.begin());
  group.keys.insert(at, key);
  // The stretch known to be claimed moves with the keys after it; the new
  // record lies within it only when it is the stream's own.
  if (p <= group.claimedFrom) {
    ++group.claimedFrom;
    ++group.claimedTo;
  } else if (p <= group.claimedTo) {
    if (group.stream == Stream{claim.station, claim.source}) ++group.claimedTo;
    else group.claimedTo = p;
  }
}

void RecordWindow::AddClaim(std::int64_t key, const Claim& claim) {
  const auto entry = entries_.find(key);
  if (entry == entries_.end()) return;
  entry->second.claims.push_back(claim);
  Index(key, claim);
  Group& group = groups_.at(entry->second.frame);
  if (group.stream == Stream{claim.station, claim.source} && group.claimedTo < group.keys.size() &&
      group.keys[group.claimedTo] == key) {
    ++group.claimedTo;
  }
}

void RecordWindow::Move(std::int64_t from, std::int64_t to) {
  const auto found = entries_.find(from);
  if (found == entries_.end()) return;
  Entry entry = std::move(found->second);
  entries_.erase(found);
  Unindex(from, entry);
  Group& group = groups_.at(entry.frame);
  group.keys.erase(std::ranges::find(group.keys, from));
  group.claimedFrom = group.claimedTo = 0;
  if (!Holds(to)) return;
  group.keys.insert(std::upper_bound(group.keys.begin(), group.keys.end(), to), to);
  for (const Claim& claim : entry.claims) Index(to, claim);
  entries_.emplace(to, std::move(entry));
}

void RecordWindow::Clear() {
  entries_.clear();
  groups_.clear();
  claimed_.clear();
  fromKey_ = toKey_ = 0;
}

void RecordWindow::Index(std::int64_t key, const Claim& claim) { claimed_.emplace(SourceOffset{claim.source, claim.offset}, key); }

void RecordWindow::Unindex(std::int64_t key, const Entry& entry) {
  for (const Claim& claim : entry.claims) {
    const auto [first, last] = claimed_.equal_range({claim.source, claim.offset});
    for (auto it = first; it != last; ++it) {
      if (it->second == key) {
        claimed_.erase(it);
        break;
      }
    }
  }
}

}  // namespace kvt
