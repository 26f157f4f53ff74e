/*
 * Holds, in memory, the records of a stretch of time that is being written into, so that frames
 * can be matched to the records already stored. Cover loads the records and their receptions for a
 * time range plus fifteen minutes ahead. Four tables are built from them: entries sorted by key,
 * extra claims by key, keys grouped by identical frame, and each source's claims sorted by offset.
 * Known finds a frame by source offset, Unclaimed finds a same-frame record that a station and
 * source have not yet claimed, and FreeKeyIn gives the next key in a millisecond. Insert, AddClaim
 * and Move keep all four tables in step, and Clear drops them with their memory.
 */
#include "archive/record_window.h"

#include <algorithm>

#include "archive/record_key.h"

namespace kvt {
namespace {

// Read ahead of what a frame needs: the frames after it come soon after.
constexpr std::int64_t kReadAheadMs = 15 * 60'000;

bool OffsetBefore(const auto& a, const auto& b) { return a.offset < b.offset; }

}  // namespace

// Frames longer than the fixed array are cut to its size, and the hash is taken over the bytes
// kept.
RecordWindow::Frame::Frame(Bytes frame) : size(static_cast<std::uint8_t>(std::min(frame.size(), bytes.size()))) {
  std::copy_n(frame.begin(), size, bytes.begin());
  hash = std::hash<std::string_view>{}(std::string_view(reinterpret_cast<const char*>(bytes.data()), size));
}

const RecordWindow::Entry* RecordWindow::Find(std::int64_t key) const {
  const auto& entries = tables_->entries;
  const auto it = std::ranges::lower_bound(entries, key, {}, &Entry::key);
  return it != entries.end() && it->key == key ? &*it : nullptr;
}

template <typename Test>
bool RecordWindow::AnyClaim(const Entry& entry, const Test& test) const {
  if (test(entry.first)) return true;
  const auto [first, last] = tables_->more.equal_range(entry.key);
  return std::any_of(first, last, [&](const auto& more) { return test(more.second); });
}

RecordWindow::Group& RecordWindow::GroupOf(const Frame& frame) {
  return tables_->groups.try_emplace(frame, &memory_).first->second;
}

RecordWindow::Offsets& RecordWindow::OffsetsOf(std::int64_t source) {
  // The pointer to the last source's offsets is reused for runs of the same source. Clear nulls it
  // because it points into the tables it drops.
  if (source != lastSource_ || lastOffsets_ == nullptr) {
    lastOffsets_ = &tables_->offsets.try_emplace(source).first->second;  // on the table's memory
    lastSource_ = source;
  }
  return *lastOffsets_;
}

void RecordWindow::AddEntry(std::int64_t key, const Frame& frame, const Claim& first) {
  auto& entries = tables_->entries;
  const Entry entry{key, frame, first};
  // Keys mostly arrive in increasing order, which takes the plain append; an earlier key is
  // inserted at its sorted place.
  if (entries.empty() || entries.back().key < key) {
    entries.push_back(entry);
  } else {
    entries.insert(std::ranges::lower_bound(entries, key, {}, &Entry::key), entry);
  }
  Index(key, first);
}

void RecordWindow::AddMore(std::int64_t key, const Claim& claim) {
  tables_->more.emplace(key, claim);
  Index(key, claim);
}

void RecordWindow::Index(std::int64_t key, const Claim& claim) {
  Offsets& offsets = OffsetsOf(claim.source);
  const OffsetKey at{claim.offset, key};
  if (offsets.empty() || offsets.back().offset <= claim.offset) {
    offsets.push_back(at);
  } else {
    // upper_bound places a new claim after any with the same offset, keeping them in the order
    // they came.
    offsets.insert(std::upper_bound(offsets.begin(), offsets.end(), at, OffsetBefore<OffsetKey, OffsetKey>), at);
  }
}

void RecordWindow::Unindex(std::int64_t key, const Claim& claim) {
  Offsets& offsets = OffsetsOf(claim.source);
  // Offsets are ordered by offset alone, so the key is looked for among those with equal offset.
  const auto [first, last] = std::equal_range(offsets.begin(), offsets.end(), OffsetKey{claim.offset, key},
                                              OffsetBefore<OffsetKey, OffsetKey>);
  const auto it = std::find_if(first, last, [&](const OffsetKey& at) { return at.key == key; });
  if (it != last) offsets.erase(it);
}

int RecordWindow::Cover(sqlite::Statement& records, sqlite::Statement& receptions, std::int64_t fromMs,
                        std::int64_t toMs) {
  // A range the window already covers costs nothing. Anything else clears the window and loads it
  // again from fromMs.
  if (KeyOf(fromMs, 0) >= fromKey_ && KeyOf(toMs, 0) <= toKey_) return SQLITE_OK;
  Clear();
  const std::int64_t fromKey = KeyOf(fromMs, 0);
  // The end reaches 15 minutes past toMs and is capped just past the last time the timeline
  // allows.
  const std::int64_t toKey = KeyOf(std::min(kMaxTimeMs, toMs + kReadAheadMs) + 1, 0);
  records.Bind(1, fromKey).Bind(2, toKey);
  int rc;
  while ((rc = records.Step()) == SQLITE_ROW) {
    const std::int64_t key = records.Int(0);
    const Frame frame(records.Blob(1));
    AddEntry(key, frame, {records.Int(2), records.Int(3), records.Int(4)});
    GroupOf(frame).keys.push_back(key);  // rows come in key order
  }
  if (rc == SQLITE_DONE) {
    receptions.Bind(1, fromKey).Bind(2, toKey);
    while ((rc = receptions.Step()) == SQLITE_ROW) {
      const std::int64_t key = receptions.Int(0);
      // Receptions of keys not among the loaded records are skipped.
      if (Find(key)) AddMore(key, {receptions.Int(1), receptions.Int(2), receptions.Int(3)});
    }
  }
  // On a failed read the window is left empty, with both bounds at 0, so the next Cover reads
  // again.
  if (rc != SQLITE_DONE) {
    Clear();
    return rc;
  }
  fromKey_ = fromKey;
  toKey_ = toKey;
  return SQLITE_OK;
}

std::optional<std::int64_t> RecordWindow::Known(const Frame& frame, std::int64_t source, std::int64_t offset) {
  Offsets& offsets = OffsetsOf(source);
  // A source's frames mostly come in the order of their offsets: a new one lies beyond the last.
  if (offsets.empty() || offsets.back().offset < offset) return std::nullopt;
  const auto [first, last] =
      std::equal_range(offsets.begin(), offsets.end(), OffsetKey{offset, 0}, OffsetBefore<OffsetKey, OffsetKey>);
  for (auto it = first; it != last; ++it) {
    if (const Entry* entry = Find(it->key); entry && entry->frame == frame) return it->key;
  }
  return std::nullopt;
}

std::optional<std::int64_t> RecordWindow::Unclaimed(const Frame& frame, std::int64_t fromMs, std::int64_t toMs,
                                                    std::int64_t station, std::int64_t source) {
  const auto found = tables_->groups.find(frame);
  if (found == tables_->groups.end()) return std::nullopt;
  Group& group = found->second;
  const Stream stream{station, source};
  auto claimedByStream = [&](std::int64_t key) {
    const Entry* entry = Find(key);
    return entry && AnyClaim(*entry, [&](const Claim& c) { return c.station == station && c.source == source; });
  };
  const auto begin = group.keys.begin();
  const auto lo = static_cast<std::size_t>(std::lower_bound(begin, group.keys.end(), KeyOf(fromMs, 0)) - begin);
  const auto hi = static_cast<std::size_t>(std::lower_bound(begin, group.keys.end(), KeyOf(toMs, 0)) - begin);
  std::size_t i = lo;
  // Keys [claimedFrom, claimedTo) of the group are known to be claimed by group.stream. When lo
  // falls inside that stretch, the search starts at its end instead of testing each key again.
  const bool knownStretch = group.stream == stream && group.claimedFrom <= lo && lo < group.claimedTo;
  if (knownStretch) i = group.claimedTo;
  while (i < hi && claimedByStream(group.keys[i])) ++i;
  if (!knownStretch) group.claimedFrom = lo;
  // For example, with lo 2, a stretch of [0, 5) and the key at 5 unclaimed, the search tests only
  // from 5, returns that key and leaves the stretch at [0, 5).
  group.claimedTo = std::max(i, group.claimedFrom);
  group.stream = stream;
  if (i >= hi) return std::nullopt;
  return group.keys[i];
}

bool RecordWindow::HeardBy(std::int64_t key, std::int64_t station) const {
  const Entry* entry = Find(key);
  return entry && AnyClaim(*entry, [&](const Claim& c) { return c.station == station; });
}

std::optional<std::int64_t> RecordWindow::FreeKeyIn(std::int64_t timeMs) const {
  const std::int64_t first = KeyOf(timeMs, 0);
  const std::int64_t end = KeyOf(timeMs + 1, 0);
  const auto& entries = tables_->entries;
  const auto after = std::ranges::lower_bound(entries, end, {}, &Entry::key);
  // An empty millisecond gives number 0; otherwise the answer is one past its highest number, and
  // none when that is the last slot.
  if (after == entries.begin() || std::prev(after)->key < first) return first;
  const std::int64_t next = std::prev(after)->key + 1;
  if (next >= end) return std::nullopt;
  return next;
}

void RecordWindow::Insert(std::int64_t key, const Frame& frame, const Claim& claim) {
  if (!Holds(key)) return;
  AddEntry(key, frame, claim);
  Group& group = GroupOf(frame);
  const auto p = static_cast<std::size_t>(std::upper_bound(group.keys.begin(), group.keys.end(), key) - group.keys.begin());
  if (p == group.keys.size()) group.keys.push_back(key);
  else group.keys.insert(group.keys.begin() + static_cast<std::ptrdiff_t>(p), key);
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
  const Entry* entry = Find(key);
  if (!entry) return;
  AddMore(key, claim);
  Group& group = tables_->groups.at(entry->frame);
  // A claim on the key just past the stretch lengthens the stretch by one.
  if (group.stream == Stream{claim.station, claim.source} && group.claimedTo < group.keys.size() &&
      group.keys[group.claimedTo] == key) {
    ++group.claimedTo;
  }
}

void RecordWindow::Move(std::int64_t from, std::int64_t to) {
  auto& entries = tables_->entries;
  const auto found = std::ranges::lower_bound(entries, from, {}, &Entry::key);
  if (found == entries.end() || found->key != from) return;
  const Entry moved = *found;
  entries.erase(found);
  std::vector<Claim> more;
  const auto [first, last] = tables_->more.equal_range(from);
  for (auto it = first; it != last; ++it) more.push_back(it->second);
  tables_->more.erase(from);
  Unindex(from, moved.first);
  for (const Claim& claim : more) Unindex(from, claim);
  Group& group = tables_->groups.at(moved.frame);
  group.keys.erase(std::ranges::find(group.keys, from));
  // The group's claimed stretch is forgotten, since the removed key may have lain inside it.
  group.claimedFrom = group.claimedTo = 0;
  // A target outside the window leaves the record out of every table.
  if (!Holds(to)) return;
  group.keys.insert(std::upper_bound(group.keys.begin(), group.keys.end(), to), to);
  AddEntry(to, moved.frame, moved.first);
  for (const Claim& claim : more) AddMore(to, claim);
}

void RecordWindow::Clear() {
  lastOffsets_ = nullptr;
  tables_.reset();
  // The tables are destroyed first, then all their memory is released at once and fresh tables are
  // built on it.
  memory_.release();
  tables_.emplace(&memory_);
  fromKey_ = toKey_ = 0;
}

}  // namespace kvt
