// The position sentence ("+PGPS" reply, "PGPS>" line of a history file): fields,
// the RMC reading, and what the database would be given.
#include <cmath>
#include <string>

#include "support.h"
#include "transfer/core/nmea.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const std::string text(reinterpret_cast<const char*>(Data), Size);
  const TNMEA nmea = TNMEA::FromText(text);
  FUZZ_CHECK(!nmea.Sentence.empty() && nmea.Sentence[0] == '$');
  FUZZ_CHECK(nmea.ToText() == (text.rfind('$', 0) == 0 ? text : "$" + text));

  for (int f = 0; f <= 31; ++f) {
    const std::string field = NmeaField(nmea.Sentence, f);
    FUZZ_CHECK(field.find(',') == std::string::npos);
    if (f < 1 || f >= 30) FUZZ_CHECK(field.empty());
  }
  const std::string commas = DotToComma(text);
  FUZZ_CHECK(commas.size() == text.size() && commas.find('.') == std::string::npos);

  double lat = 1, lon = 1, time = 1;
  const bool ok = nmea.ParseRMC(lat, lon, time);
  // Whatever the sentence, the values are numbers the database can take.
  FUZZ_CHECK(std::isfinite(lat) && std::isfinite(lon) && std::isfinite(time));
  if (ok) FUZZ_CHECK(NmeaField(nmea.Sentence, 3) == "A" && time != 0);
  if (time == 0) FUZZ_CHECK(!ok);
  return 0;
}
