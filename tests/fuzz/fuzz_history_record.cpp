// History records as Kortuner reads them: the checksum test and both record
// layouts on any text, with the index from the first two bytes.
#include <cmath>
#include <string>

#include "link/history_record.h"
#include "support.h"

namespace {

void Decoded(bool ok, const THistoryRecord& r) {
  FUZZ_CHECK(std::isfinite(r.Latitude) && std::isfinite(r.Longitude) && std::isfinite(r.Speed));
  FUZZ_CHECK(r.LatitudeSign == 1 || r.LatitudeSign == -1);
  FUZZ_CHECK(r.LongitudeSign == 1 || r.LongitudeSign == -1);
  FUZZ_CHECK(r.Latitude >= 0 && r.Latitude <= 0x7FFFFFFF / 100000.0);
  if (!ok) return;
  FUZZ_CHECK(r.Kind >= 0 && r.Kind <= 15 && r.KeyNumber >= 0 && r.KeyNumber <= 15);
  FUZZ_CHECK(r.Analog1 >= 0 && r.Analog1 <= 0xFFFF && r.Analog2 >= 0 && r.Analog2 <= 0xFFFF);
  // A readable date lies in the century of the computer's clock.
  FUZZ_CHECK(r.DateTime == 0 || (r.DateTime > 0 && r.DateTime < 80000));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  TFuzzInput in(Data, Size);
  const uint16_t index = in.Word();
  const std::string text(in.Rest());

  // The sum over the index bytes and every byte pair; any other digit of a
  // sound record makes it unsound.
  const bool sound = RecordChecksumOk(index, text);
  if (sound && text.size() >= 2) {
    std::string changed = text;
    changed[0] = changed[0] == '0' ? '1' : '0';
    if (std::isxdigit(static_cast<unsigned char>(text[0])) && std::isxdigit(static_cast<unsigned char>(text[1])))
      FUZZ_CHECK(!RecordChecksumOk(index, changed));
  }

  THistoryRecord r48, r52;
  Decoded(ParseRecord48(text, r48), r48);
  Decoded(ParseRecord52(text, r52), r52);

  const std::string line = RecordIndexText(index) + ">" + text;
  FUZZ_CHECK(RecordLineHasName(line) && RecordLineName(line) == RecordIndexText(index));
  FUZZ_CHECK(RecordLineValue(line) == text);
  (void)RecordLineName(text);
  (void)RecordLineValue(text);
  return 0;
}
