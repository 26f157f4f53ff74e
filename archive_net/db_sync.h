#pragma once
// `sync`: a satellite's frames from a SatNOGS DB into the archive.
//
//   GET BASE/api/telemetry/?satellite=N[&start=2024-03-06T07:05:03.000Z][&end=...]
//   Authorization: Token T          (when a token is given)
//
// The answers are pages newest first (archive_net/db_answer.h reads one),
// followed through their "next" or Link header, which must stay on BASE's
// host; a page already fetched in this sync as the next one ends it. The
// user name and password of BASE go with every page, a link's own never.
// Each page goes into the archive in one transaction, so an interruption
// keeps whole pages, and with it how far the sync got: the next one goes on
// below the oldest frame fetched (archive_net/db_progress.h). Each item's
// frame becomes a reception with the observer as station and "db BASE
// OBSERVER" as source ("db BASE observation N", or "db BASE", for an item
// without observer), BASE without user name and password, which no message
// shows either. Once the last page is in, the archive remembers (per BASE
// and satellite) the newest frame's time that is not in the future; the
// next sync starts `overlap` before it, as stations upload after the pass
// and the database filters by the time of reception; frames fetched again
// change nothing.
//
// 429 Too Many Requests: waits as "Retry-After" says (seconds, at most
// longestWait), then asks again. 401 and 403: the token was refused. 3xx:
// the database has moved, named with its new address; not followed.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "archive/archive_store.h"
#include "share/http_client.h"

namespace kvt {

inline constexpr std::string_view kDefaultDatabase = "https://db.satnogs.org";

struct SyncOptions {
  long norad = 0;
  std::optional<std::string> token;
  std::string base{kDefaultDatabase};   // scheme, host, port and perhaps a path; no query
  std::optional<std::int64_t> sinceMs;  // --since: from here, whatever was synced before
  std::chrono::milliseconds overlap = std::chrono::days(3);  // --overlap: read again before the last sync's newest frame
  std::function<bool()> stopRequested;
  std::function<void(const std::string&)> say;  // progress for the user: pages, waits
  std::chrono::seconds longestWait{120};        // the most a Retry-After is waited
  std::chrono::seconds waitWithoutRetryAfter{10};
  int mostWaits = 10;  // 429s in a row before the sync gives up
  PostTimeouts timeouts{std::chrono::seconds(15), std::chrono::seconds(120)};
};

struct SyncResult {
  enum class Outcome {
    Synced,
    TokenRefused,   // 401, 403
    Refused,        // another 4xx or 5xx, or 429 too often
    Unreachable,    // no answer
    BadAnswer,      // no page of telemetry, or a "next" on another host
    ArchiveFailed,  // the archive could not be written
    Stopped,
  };
  Outcome outcome = Outcome::Synced;
  std::uint64_t pages = 0;       // pages added
  std::uint64_t frames = 0;      // items read as frames
  std::uint64_t unreadable = 0;  // items without a readable time or frame
  AddCounts counts;
  std::string message;  // what went wrong, for the user
};

// "db sync BASE N": the archive's state key of what a sync got (BASE without user name and password).
std::string SyncStateKey(const std::string& base, long norad);

// BASE without a trailing slash; empty when it is no http:// or https:// URL without query.
std::string NormalisedBase(const std::string& base);

SyncResult SyncFromDatabase(ArchiveStore& store, const SyncOptions& options);

}  // namespace kvt
