// Pages of a SatNOGS DB's telemetry API, fetched and added one transaction each.

#include "archive_net/db_sync.h"

#include <curl/curl.h>

#include <algorithm>
#include <charconv>
#include <memory>
#include <set>
#include <thread>

#include "base/utc_time.h"
#include "archive_net/curl_url.h"
#include "archive_net/db_answer.h"
#include "archive_net/db_progress.h"
#include "base/station_name.h"
#include "base/whole_number.h"
#include "share/credentials.h"

namespace kvt {
namespace {

// The most of a page's body that is kept: 64 × 1024 × 1024 bytes.
constexpr std::size_t kLargestPage = 64 * 1024 * 1024;
// One hour, 3,600,000 ms.
constexpr std::int64_t kClockSlackMs = 3'600'000;  // how far past now a frame's time may still be right

// The URL for messages and the archive: without user name and password.
std::string Shown(const std::string& text) { return UrlForMessages(text); }

// Scheme, host and port: where a request goes.
std::string Origin(const std::string& text) {
  const CurlUrl url = ParsedUrl(text);
  if (!url) return {};
  return UrlPart(url, CURLUPART_SCHEME) + "://" + UrlPart(url, CURLUPART_HOST) + ":" +
         UrlPart(url, CURLUPART_PORT, CURLU_DEFAULT_PORT);
}

std::string Escaped(const std::string& text) {
  // Percent-escapes the ISO time for the query, so "07:05:03" becomes "07%3A05%3A03". If curl
  // cannot escape it, the text goes unescaped.
  char* escaped = curl_easy_escape(nullptr, text.c_str(), static_cast<int>(text.size()));
  if (escaped == nullptr) return text;
  std::string copy(escaped);
  curl_free(escaped);
  return copy;
}

// Sleeps `wait`, in short steps so that a stop ends it; false when stopped.
bool Wait(std::chrono::seconds wait, const SyncOptions& options) {
  const auto until = std::chrono::steady_clock::now() + wait;
  while (std::chrono::steady_clock::now() < until) {
    if (options.stopRequested && options.stopRequested()) return false;
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
        std::chrono::milliseconds(100), until - std::chrono::steady_clock::now()));
  }
  // Checked once more after the last step, so a stop asked for during the final sleep still gives
  // false.
  return !(options.stopRequested && options.stopRequested());
}

void Say(const SyncOptions& options, const std::string& text) {
  if (options.say) options.say(text);
}

// `next` with the user name and password of `base`, or without any: the
// credentials given go with every page, none of the server's own.
std::string WithCredentialsOf(const std::string& base, const std::string& next) {
  const CurlUrl url = ParsedUrl(next);
  const CurlUrl given = ParsedUrl(base);
  // If either URL cannot be parsed, `next` goes unchanged.
  if (!url || !given) return next;
  for (const CURLUPart part : {CURLUPART_USER, CURLUPART_PASSWORD}) {
    const std::string value = UrlPart(given, part);
    curl_url_set(url.get(), part, value.empty() ? nullptr : value.c_str(), 0);
  }
  return UrlPart(url, CURLUPART_URL);
}

std::int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Each observer is a source of its own: the archive tells receptions of a
// source apart by their offset, here the frame's time, and two observers
// may hear the same frame in the same millisecond.
Reception ReceptionOf(ExportFrame&& frame, const std::string& source) {
  // receivedMs is passed twice. The source gets the station name appended, or "observation N" when
  // the observer gives no name, or stays bare.
  Reception reception{frame.receivedMs, std::move(frame.ax25), StationName(frame.observer), source,
                      frame.receivedMs};
  if (!reception.station.empty()) {
    reception.source += " " + reception.station;
  } else if (frame.observation) {
    reception.source += " observation " + std::to_string(*frame.observation);
  }
  return reception;
}

// Without a start or an end the query is unbounded on that side. A first sync with neither asks
// for the satellite's whole history.
std::string FirstPageUrl(const std::string& base, long norad, const SyncProgress& progress) {
  std::string url = base + "/api/telemetry/?satellite=" + std::to_string(norad);
  if (progress.startMs) url += "&start=" + Escaped(IsoTime(*progress.startMs));
  if (progress.endMs) url += "&end=" + Escaped(IsoTime(*progress.endMs));
  return url;
}

}  // namespace

// The callers pass the base without user name and password, so one key serves a database whether
// or not credentials are given.
std::string SyncStateKey(const std::string& base, long norad) {
  return "db sync " + base + " " + std::to_string(norad);
}

std::string NormalisedBase(const std::string& base) {
  const CurlUrl url = ParsedUrl(base);
  const std::string scheme = UrlPart(url, CURLUPART_SCHEME);
  // Unparsable URLs, schemes other than http and https, and any query give "", which the caller
  // reports.
  if (!url || (scheme != "http" && scheme != "https") || !UrlPart(url, CURLUPART_QUERY).empty()) return {};
  std::string normalised = base;
  while (normalised.ends_with('/')) normalised.pop_back();
  return normalised;
}

SyncResult SyncFromDatabase(ArchiveStore& store, const SyncOptions& options) {
  SyncResult result;
  const auto fail = [&](SyncResult::Outcome outcome, std::string message) {
    result.outcome = outcome;
    result.message = std::move(message);
    return result;
  };
  const std::string base = NormalisedBase(options.base);
  if (base.empty()) {
    return fail(SyncResult::Outcome::BadAnswer,
                "the database URL must be http:// or https:// without a query: " + Shown(options.base));
  }
  // Key and source are built from the base without credentials, normalised again so that they
  // carry no trailing slash either.
  const std::string shownBase = NormalisedBase(Shown(base));
  const std::string key = SyncStateKey(shownBase, options.norad);
  const std::string resumeKey = ResumeStateKey(key);
  const std::string source = "db " + shownBase;
  // A frame dated later than this is no starting point: a station's clock was wrong.
  const std::int64_t latestStart = NowMs() + kClockSlackMs;

  std::string error;
  const std::optional<std::string> state = store.State(key, &error);
  // The resume state is read only if the first read worked, so `error` holds the first failure.
  const std::optional<std::string> resumeState = error.empty() ? store.State(resumeKey, &error) : std::nullopt;
  if (!error.empty()) return fail(SyncResult::Outcome::ArchiveFailed, error);
  // A state text that Int64 cannot read counts as no earlier sync.
  const std::optional<std::int64_t> stored = state ? Int64(*state) : std::nullopt;
  const bool storedInFuture = stored && *stored > latestStart;
  if (storedInFuture) {
    Say(options, "the last sync's newest frame lies in the future (" + IsoTime(*stored) + "): fetching all again");
  }
  const std::optional<std::int64_t> syncedUpTo = storedInFuture ? std::nullopt : stored;
  const std::optional<SyncProgress> interrupted = resumeState ? ParseProgress(*resumeState) : std::nullopt;

  SyncProgress progress;
  // Order of precedence: --since beats an interrupted sync, and both beat the last complete one.
  // Example of the last case: synced up to 1,000,000,000,000 ms with the 3-day overlap
  // (259,200,000 ms) starts at 999,740,800,000.
  if (options.sinceMs) {
    progress.startMs = options.sinceMs;
  } else if (interrupted) {
    progress = *interrupted;
    // ParseProgress returns nothing without an end, so *progress.endMs is set here.
    Say(options, "going on with the sync that stopped, below " + IsoTime(*progress.endMs));
  } else if (syncedUpTo) {
    progress.startMs = *syncedUpTo - options.overlap.count();
  }
  // newestMs becomes the later of the resumed newest and the last complete sync's newest, so a
  // resumed or --since sync never lowers the stored point.
  if (!progress.newestMs || (syncedUpTo && *syncedUpTo > *progress.newestMs)) progress.newestMs = syncedUpTo;

  std::string url = WithCredentialsOf(base, FirstPageUrl(base, options.norad, progress));
  Say(options, "fetching " + Shown(url));

  HttpClient client;
  HttpRequest request;
  request.headers = {"Accept: application/json"};
  if (options.token) request.headers.push_back("Authorization: Token " + *options.token);
  request.timeouts = options.timeouts;
  request.keptBody = kLargestPage;
  request.stopRequested = options.stopRequested;

  std::set<std::string> fetched;  // the pages of this sync, to end a loop of "next"
  // Once one frame is newer than the one before it, this stays false for the rest of the sync.
  // Going on below the oldest frame would then skip frames, so the resume state is emptied.
  bool newestFirst = true;        // the pages come as the database gives them; only then is "end" kept
  std::optional<std::int64_t> lastTime;
  // Reset after each page, so mostWaits counts 429s in a row. With 10, the eleventh 429 in a row
  // ends the sync.
  int waits = 0;
  while (true) {
    request.url = url;
    fetched.insert(url);
    const HttpAnswer answer = client.Exchange(request);
    if (answer.interrupted) return fail(SyncResult::Outcome::Stopped, "stopped");
    if (answer.status == 0) {
      return fail(SyncResult::Outcome::Unreachable, "no answer from " + shownBase + ": " + answer.failure);
    }
    DbAnswer read = ReadDbAnswer(answer, url);
    switch (read.kind) {
      case DbAnswer::Kind::Wait: {
        if (++waits > options.mostWaits) {
          return fail(SyncResult::Outcome::Refused, "the database still answers " + read.said + " after " +
                                                        std::to_string(options.mostWaits) + " waits; try again later");
        }
        const std::chrono::seconds wait = std::min(read.retryAfter.value_or(options.waitWithoutRetryAfter),
                                                   options.longestWait);
        Say(options, "the database asks to wait (" + read.said + "); waiting " + std::to_string(wait.count()) + " s");
        if (!Wait(wait, options)) return fail(SyncResult::Outcome::Stopped, "stopped");
        continue;
      }
      case DbAnswer::Kind::TokenRefused:
        return fail(SyncResult::Outcome::TokenRefused,
                    options.token ? "the database refused the token: " + read.said
                                  : "the database refused the request without a token (give one with --token T): " +
                                        read.said);
      case DbAnswer::Kind::Moved:
        return fail(SyncResult::Outcome::Refused,
                    read.location ? "the database has moved to " + Shown(*read.location) + " (" + read.said + ")"
                                  : "the database has moved (" + read.said + ", no new address given)");
      case DbAnswer::Kind::Refused:
        return fail(SyncResult::Outcome::Refused, "the database answered " + read.said);
      case DbAnswer::Kind::BadAnswer:
        return fail(SyncResult::Outcome::BadAnswer, read.problem + ": " + Shown(url));
      case DbAnswer::Kind::Page:
        break;
    }
    waits = 0;

    // The whole page in one transaction, with how far the sync got.
    ArchiveStore::Batch batch = store.Begin(error);
    std::uint64_t frames = 0;
    for (ExportFrame& frame : read.frames) {
      const std::int64_t time = frame.receivedMs;
      if (error.empty()) error = batch.Add(ReceptionOf(std::move(frame), source));
      // The first frame is compared with its own time and so always passes.
      newestFirst = newestFirst && time <= lastTime.value_or(time);
      lastTime = time;
      // endMs keeps the oldest time of this sync, a resumed end included, and that is where an
      // interrupted sync goes on.
      progress.endMs = std::min(progress.endMs.value_or(time), time);
      // Frames past latestStart are stored but never become the starting point of the next sync.
      if (time <= latestStart) progress.newestMs = std::max(progress.newestMs.value_or(time), time);
      ++frames;
    }
    // Written with each page's transaction while more pages follow, and emptied on the last page,
    // so a complete sync leaves no resume.
    if (error.empty()) error = batch.SetState(resumeKey, read.next && newestFirst ? ProgressText(progress) : "");
    // Only on the last page, and only when the value changed. A stored time in the future is
    // replaced, because the comparison is with `stored` and not with syncedUpTo. A sync that
    // fetched no frame leaves the key as it was.
    if (error.empty() && !read.next && progress.newestMs && progress.newestMs != stored) {
      error = batch.SetState(key, std::to_string(*progress.newestMs));
    }
    if (error.empty()) error = batch.Commit();
    if (!error.empty()) return fail(SyncResult::Outcome::ArchiveFailed, error);
    const AddCounts& counts = batch.Counts();
    result.counts.newRecords += counts.newRecords;
    result.counts.newReceptions += counts.newReceptions;
    result.counts.known += counts.known;
    result.counts.notTelemetry += counts.notTelemetry;
    result.frames += frames;
    result.unreadable += read.unreadable;
    ++result.pages;
    Say(options, "page " + std::to_string(result.pages) + ": " + std::to_string(frames) + " frames, " +
                     std::to_string(counts.newRecords) + " new records");
    if (!read.next) break;
    // The page came from BASE and is kept; where it points to is not followed.
    if (Origin(*read.next) != Origin(base)) {
      return fail(SyncResult::Outcome::BadAnswer,
                  "the database sent the next page on another server (" + Shown(*read.next) + "); not followed");
    }
    url = WithCredentialsOf(base, *read.next);
    // The URL is checked after the credentials are set, in the same form as the inserted ones, so
    // a repeat is found whatever credentials the link carried.
    if (fetched.contains(url)) {
      return fail(SyncResult::Outcome::BadAnswer, "the database sent a page already fetched in this sync as the next "
                                                  "one (" + Shown(url) + "); stopped there");
    }
    // A stop between pages keeps the page just committed, and its resume state lets the next run
    // go on below it.
    if (options.stopRequested && options.stopRequested()) return fail(SyncResult::Outcome::Stopped, "stopped");
  }
  return result;
}

}  // namespace kvt
