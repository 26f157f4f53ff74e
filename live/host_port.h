#pragma once
// The modem's address as the user writes it: HOST:PORT, or [IPV6]:PORT for
// an IPv6 address (its colons would make the port ambiguous without the
// brackets). The command line's --live and the window's Receive dialog read
// it here; a text that is no such address is refused once, at once, rather
// than tried again and again.

#include <optional>
#include <string>
#include <string_view>

namespace kvt {

// The form named in every message.
inline constexpr std::string_view kAddressForm = "HOST:PORT or [IPV6]:PORT, such as localhost:8001 or [::1]:8001";

struct ModemAddressParse {
  std::string host;   // without brackets, as the name service takes it
  std::string port;   // 1..65535, digits only
  std::string error;  // empty when the text is an address: what is wrong with it
  bool Ok() const { return error.empty(); }
};

// "localhost:8001", "127.0.0.1:8001", "[::1]:8001".
ModemAddressParse ParseModemAddress(std::string_view text);

// A host alone, as the window's host field holds it: a name, an IPv4
// address, or an IPv6 address with or without brackets. The host to look up
// (brackets taken off), or what is wrong with the text.
ModemAddressParse ParseModemHost(std::string_view text);

// The address written back as the user writes it: HOST:PORT, [IPV6]:PORT.
std::string ModemAddressText(std::string_view host, std::string_view port);

inline constexpr int kHighestTcpPort = 65535;

// A TCP port: digits only, 1..65535. What is wrong, or nothing.
std::optional<std::string> PortError(std::string_view text);

}  // namespace kvt
