// Any text as an element file (tle add, --tle, a database's sets): read
// whole or refused with the line named; every set read starts the model or
// is refused with a reason, and its passes over a place for a day are found
// without a crash or a hang, each rising before it culminates and sets.

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "orbit/pass_finder.h"

using kvt::fuzz::Expect;
using namespace kvt::orbit;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const ElementFileReading reading = ParseElementFile(text);
  Expect(reading.sets.empty() != reading.error.empty(), "read, or refused with a reason");
  for (const ElementSet& set : reading.sets) {
    Expect(set.line1.size() == 69 && set.line2.size() == 69, "both lines whole");
    Expect(set.eccentricity >= 0 && set.eccentricity < 1, "an eccentricity below 1");
    std::string refusal;
    const auto model = Sgp4::Start(set, refusal);
    Expect(model.has_value() == refusal.empty(), "a model, or a refusal with a reason");
    if (!model) continue;
    for (const double minutes : {-1440.0, 0.0, 90.0, 10080.0}) model->At(minutes);
    std::string error;
    const ElementHistory history = ElementHistory::Of({set}, error);
    if (history.Empty()) continue;
    const PassFinder finder(history, Place{49.73, 8.95, 120});
    for (const Pass& pass : finder.Between(set.epoch, set.epoch + kSecondsPerDay)) {
      Expect(pass.aos <= pass.tca && pass.tca <= pass.los, "a pass rises, culminates, then sets");
    }
  }
  const PlaceReading place = ParsePlace(text);
  Expect(place.place.has_value() == place.error.empty(), "a place, or a refusal with a reason");
  return 0;
}
