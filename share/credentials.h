#pragma once
// Secrets kept out of what the programs print and out of the headers they
// send. A URL may carry a user name and password ("http://ham:secret@host/",
// "?u=ham&p=secret"), and a token goes into a header: no message ever shows
// them, and a token can never add a header of its own.

#include <string>
#include <string_view>

namespace kvt {

// A text meant to be a URL as messages show it: without user information, and
// with the value of each user or password parameter (u=, p=, password=,
// token=, ...) as "...". Also for a text that is no URL at all (a typo, a
// space, a bracket left open): then everything before its last '@' that may
// be user information goes. A URL with nothing to hide comes back as given.
std::string UrlForMessages(std::string_view url);

// Why a token cannot be sent in a header (empty, or a line break or another
// control character in it), naming where it came from ("--token",
// "$INFLUX_TOKEN") and never the token itself; empty when it can be sent.
std::string TokenProblem(std::string_view token, std::string_view source);

}  // namespace kvt
