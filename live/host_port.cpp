/*
 * Checks the text of a modem address and splits it into host and port before any connection is
 * tried. ParseModemAddress splits off the port at the closing bracket or at the single colon. It
 * hands the host part to ParseModemHost and the port to PortError, and reports the host's error
 * before the port's. Each refusal sets only the error text. ModemAddressText goes the other way:
 * it puts brackets around any host with a colon, so an accepted host and port written by it parse
 * back to the same pair.
 */
#include "live/host_port.h"

#include <algorithm>

namespace kvt {
namespace {

constexpr std::string_view kBadPort = "the port must be a number from 1 to 65535";

// Host and port stay empty, so a caller that checks only Ok() never gets part of an address.
ModemAddressParse Refused(std::string error) {
  ModemAddressParse parse;
  parse.error = std::move(error);
  return parse;
}

bool IsAlnum(char ch) { return (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z'); }

// An IPv6 address: hex digits, colons and dots (an IPv4 tail), at least one
// colon, and perhaps a zone after '%' ("fe80::1%eth0").
bool LooksLikeIpv6(std::string_view text) {
  const auto zone = text.find('%');
  // With no '%' the zone is npos, and substr then takes the whole text as the address.
  const std::string_view address = text.substr(0, zone);
  if (address.find(':') == std::string_view::npos) return false;
  const bool addressOk = std::all_of(address.begin(), address.end(), [](char ch) {
    return (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f') || (ch >= 'A' && ch <= 'F') || ch == ':' || ch == '.';
  });
  if (zone == std::string_view::npos) return addressOk;
  // A '%' at the very end leaves an empty zone name, which is refused: "fe80::1%" fails.
  const std::string_view name = text.substr(zone + 1);
  return addressOk && !name.empty() &&
         std::all_of(name.begin(), name.end(), [](char ch) { return IsAlnum(ch) || ch == '-' || ch == '_' || ch == '.'; });
}

// A host name or IPv4 address: letters, digits, '-', '_' and '.'.
bool LooksLikeName(std::string_view text) {
  // An empty host is refused here; a text of digits and dots passes as a name.
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char ch) { return IsAlnum(ch) || ch == '-' || ch == '_' || ch == '.'; });
}

}  // namespace

std::optional<std::string> PortError(std::string_view text) {
  // Five digits at most are summed, so the sum cannot overflow: the largest is 99999, which the
  // range check below refuses.
  if (text.empty() || text.size() > 5) return std::string(kBadPort);
  long number = 0;
  for (const char ch : text) {
    if (ch < '0' || ch > '9') return std::string(kBadPort);
    // "8001" builds up as 8, 80, 800, 8001.
    number = number * 10 + (ch - '0');
  }
  // "0" and "00000" both sum to 0 and are refused, and so is "65536".
  if (number < 1 || number > 65535) return std::string(kBadPort);
  return std::nullopt;
}

std::string ModemAddressText(std::string_view host, std::string_view port) {
  // Any colon counts as IPv6: host "::1" and port "8001" give "[::1]:8001".
  const bool ipv6 = host.find(':') != std::string_view::npos;
  return (ipv6 ? "[" + std::string(host) + "]" : std::string(host)) + ":" + std::string(port);
}

ModemAddressParse ParseModemHost(std::string_view text) {
  if (text.empty()) return Refused("no host");
  // A bracket at either end leads here, so a lone "[" or "]" is refused as unclosed rather than
  // checked as a name.
  if (text.front() == '[' || text.back() == ']') {
    if (text.size() < 2 || text.front() != '[' || text.back() != ']') return Refused("an unclosed bracket");
    text = text.substr(1, text.size() - 2);
    if (text.empty()) return Refused("no address between the brackets");
    if (!LooksLikeIpv6(text)) return Refused("only an IPv6 address goes between brackets");
  } else if (text.find(':') != std::string_view::npos) {
    if (!LooksLikeIpv6(text)) return Refused("'" + std::string(text) + "' is no host name or address");
  } else if (!LooksLikeName(text)) {
    return Refused("'" + std::string(text) + "' is no host name or address");
  }
  ModemAddressParse parse;
  parse.host = text;
  return parse;
}

ModemAddressParse ParseModemAddress(std::string_view text) {
  std::string_view host, port;
  if (text.starts_with('[')) {
    const auto close = text.find(']');
    if (close == std::string_view::npos) return Refused("an unclosed bracket");
    if (close + 1 == text.size()) return Refused("no port after the brackets");
    if (text[close + 1] != ':') return Refused("a ':' and the port must follow the brackets");
    // For "[::1]:8001", close is 4, the host is "[::1]" with its brackets and the port is "8001".
    // ParseModemHost then takes the brackets off and insists on IPv6 inside them. "[::1]:" leaves
    // an empty port, which PortError refuses.
    host = text.substr(0, close + 1);
    port = text.substr(close + 2);
  } else {
    const auto colon = text.find(':');
    if (colon == std::string_view::npos) return Refused("no port");
    // A second colon means an unbracketed IPv6 address, whose port could not be told apart from
    // its groups.
    if (text.find(':', colon + 1) != std::string_view::npos) {
      return Refused("an IPv6 address needs brackets, as in [::1]:8001");
    }
    host = text.substr(0, colon);
    port = text.substr(colon + 1);
  }
  ModemAddressParse parse = ParseModemHost(host);
  if (!parse.Ok()) return parse;
  if (auto error = PortError(port)) return Refused(*error);
  parse.port = port;
  return parse;
}

}  // namespace kvt
