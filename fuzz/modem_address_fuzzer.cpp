// Any text as the modem's address (--live, the Receive dialog's host): it
// is read or refused, never both; what is read is a host the name service
// takes and a port in range, and written back in the expected form it reads
// the same again.

#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "live/host_port.h"

using kvt::fuzz::Expect;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const kvt::ModemAddressParse address = kvt::ParseModemAddress(text);
  Expect(address.Ok() != !address.error.empty(), "read, or refused with a reason");
  if (address.Ok()) {
    Expect(!address.host.empty() && address.host.find_first_of("[] \t\r\n") == std::string::npos,
           "a host without brackets or spaces");
    Expect(!kvt::PortError(address.port), "a port from 1 to 65535");
    const kvt::ModemAddressParse reread = kvt::ParseModemAddress(kvt::ModemAddressText(address.host, address.port));
    Expect(reread.Ok() && reread.host == address.host && reread.port == address.port, "written back, read the same");
    Expect(kvt::ParseModemHost(address.host).Ok(), "the host alone is a host");
  }
  const kvt::ModemAddressParse host = kvt::ParseModemHost(text);
  Expect(host.Ok() != !host.error.empty(), "a host read, or refused with a reason");
  if (host.Ok()) Expect(kvt::ParseModemHost(host.host).host == host.host, "a host read again is the same");
  return 0;
}
