// History records as Kortrans reads them: the row of table `records` for any
// record text under each firmware layout, the record number and version texts,
// and the agreement with Kortuner's decoder where the two must agree (the same
// checksum test; layout A of firmware 503.70 and later reads the same fields as
// Kortuner's layout 52).
#include <array>
#include <cmath>
#include <string>

#include "link/history_record.h"
#include "support.h"
#include "transfer/core/history_decode.h"

namespace {

bool Near(double a, double b) { return std::fabs(a - b) <= 1e-9 * std::max(1.0, std::fabs(a)); }

void RowSound(const TRecordRow& row, int n) {
  FUZZ_CHECK(row.Rid == n);
  FUZZ_CHECK(row.RecType == 2 || row.RecType == 1 || row.RecType == -1 || row.RecType == -2 ||
             row.RecType == -3);
  FUZZ_CHECK(row.Short() == (row.RecType == -1 || row.RecType == -2));
  for (int d : {row.D1, row.D2, row.D3, row.D4, row.D5, row.D6, row.Power}) FUZZ_CHECK(d == 1 || d == 2);
  FUZZ_CHECK(std::isfinite(row.Lat) && std::isfinite(row.Lon) && std::isfinite(row.SPD));
  FUZZ_CHECK(row.RecDate == 0 || (row.RecDate > 0 && row.RecDate < 80000));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  TFuzzInput in(Data, Size);
  const uint16_t n = in.Word();
  const int minor = in.Byte();
  const std::string text(in.Rest());

  // One checksum rule in both programs.
  FUZZ_CHECK(CheckRecordSum(n, text) == RecordChecksumOk(n, text));

  for (int major : {502, 503}) RowSound(MakeRecordRow(major, minor, n, text), n);

  TRecordRow a;
  THistoryRecord k;
  if (DecodeRecordA(text, 70 + minor % 30, a)) {
    FUZZ_CHECK(ParseRecord52(text, k));
    FUZZ_CHECK(a.Lat == k.Latitude && a.Lon == k.Longitude && a.RecDate == k.DateTime);
    FUZZ_CHECK(Near(a.SPD, k.Speed));
    FUZZ_CHECK(a.AN1 == k.Analog1 && a.AN2 == k.Analog2 && a.CAR_POWER == k.Voltage);
    const int typeByte = k.KeyNumber * 16 + k.Kind;
    FUZZ_CHECK(a.RecType == (typeByte == 1 ? 2 : typeByte == 2 || typeByte == 3 ? 1 : -3));
    auto flag = [](bool on) { return on ? 2 : 1; };
    FUZZ_CHECK(a.Power == flag(!k.MainPower));  // layout A counts the reserve supply's bit
    FUZZ_CHECK((std::array{a.D1, a.D2, a.D3, a.D4, a.D5, a.D6}) ==
               (std::array{flag(k.Inputs[1]), flag(k.Inputs[2]), flag(k.Inputs[3]),
                           flag(k.Inputs[4]), flag(k.Inputs[5]), flag(k.Inputs[6])}));
  }
  TRecordRow b;
  if (DecodeRecordB(text, b)) {
    FUZZ_CHECK(ParseRecord52(text, k));
    FUZZ_CHECK(b.RecDate == k.DateTime && Near(b.SPD, k.Speed) && b.CAR_POWER == k.Voltage);
    FUZZ_CHECK(std::fabs(b.Lat) <= 0x80000000 / 100000.0);
  }

  int number = -1;
  if (ParseRecordNumber(text.substr(0, 8), number)) FUZZ_CHECK(number >= 0);
  int major = -1, minorRead = -1;
  if (ParseFirmwareVersion(text, major, minorRead)) FUZZ_CHECK(major >= 0 && minorRead >= 0 && minorRead <= 999);
  (void)RecordNumberText(n);
  return 0;
}
