#pragma once
// A modem's host name looked up in a thread of its own, so the program's
// event loop never waits on the name service: a name that gets no answer
// can take many seconds, and the window must go on drawing meanwhile.
// Fd() turns readable once the answer is there. A lookup dropped before its
// answer came finishes in the background, and its answer is forgotten.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kvt {

struct LookupAnswer {
  std::vector<std::vector<std::uint8_t>> addresses;  // sockaddr bytes, in the order to try them
  std::string failure;                                // with no address: why, in the system's words
};

// How a name is looked up; tests give one of their own.
using Resolver = std::function<LookupAnswer(const std::string& host, const std::string& port)>;

// The system's lookup (getaddrinfo), for stream sockets.
LookupAnswer SystemLookup(const std::string& host, const std::string& port);
// A numeric address and port need no lookup: their answer at once; nothing for a name.
std::optional<LookupAnswer> NumericLookup(const std::string& host, const std::string& port);

class NameLookup {
 public:
  // Starts the lookup.
  NameLookup(const std::string& host, const std::string& port, const Resolver& resolver);
  NameLookup(const NameLookup&) = delete;
  NameLookup& operator=(const NameLookup&) = delete;

  // Readable once the answer is there.
  int Fd() const;
  // The answer, once it is there.
  std::optional<LookupAnswer> Take();

 private:
  struct Shared;  // held by the lookup's thread too
  std::shared_ptr<Shared> shared_;
};

}  // namespace kvt
