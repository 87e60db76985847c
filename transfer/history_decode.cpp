/*
 * Decodes the panel's 54-character hex record texts into table rows. MakeRecordRow first sorts out
 * empty slots and bad checksums, then picks layout B for major 502 and layout A for any other
 * major. Both layouts read the coordinates at characters 1 and 9 and the date and time at 17 and
 * 23, and both share DecodeTail for speed, analog inputs, power, inputs and type. The inputs byte
 * then becomes the D1..D6 and Power flags. Character positions are 1-based and inclusive
 * throughout.
 */
#include "transfer/history_decode.h"

#include <cstdint>
#include <cstdio>

#include "link/helpers.h"
#include "platform/datetime.h"

namespace {

// Any other character gives -1, which every caller treats as a failure.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Characters from..to (1-based, inclusive) as an unsigned hex number; false when
// the text is too short or a character is not a hex digit.
bool HexField(std::string_view text, std::size_t from, std::size_t to, uint32_t& value) {
  // Every caller here passes at most 8 characters, so the value fits in 32 bits.
  if (to > text.size() || from < 1 || from > to) return false;
  uint32_t v = 0;
  for (std::size_t i = from - 1; i < to; ++i) {
    int d = HexDigit(text[i]);
    if (d < 0) return false;
    v = (v << 4) | static_cast<uint32_t>(d);
  }
  value = v;
  return true;
}

// Eight hex digits are read as two's complement: "FFFFFFFF" gives -1.
bool SignedField(std::string_view text, std::size_t from, int32_t& value) {
  uint32_t v;
  if (!HexField(text, from, from + 7, v)) return false;
  value = static_cast<int32_t>(v);
  return true;
}

// Coordinate of layout A: bit 31 cleared through the binary text of the first
// digit, so the value is never negative.
bool UnsignedCoordinate(std::string_view text, std::size_t from, double& value) {
  // The field needs characters from through from+7. Example: "8012D687" has its first digit
  // cleared to 0 and reads as 0x0012D687 = 1234567, which gives 12.34567.
  if (from + 7 > text.size()) return false;
  std::string bin = HexToBin(text.substr(from - 1, 1));
  if (bin.size() == 4) bin[0] = '0';
  std::string digits = BinToHex(bin) + std::string(text.substr(from, 7));
  uint32_t v;
  if (!HexField(digits, 1, 8, v)) return false;
  // 100000 is exact as a float, so the division is by exactly 100000.
  value = static_cast<int32_t>(v) / static_cast<double>(100000.0f);
  return true;
}

// Six hex digits written as at least six decimal digits; the first six give two
// digits each of the date (DDMMYY) or the time (HHMMSS).
bool SixDigits(std::string_view text, std::size_t from, int& a, int& b, int& c) {
  // Example: "01E240" is 123456, which gives 12, 34 and 56. "%.6u" pads with zeros to six digits.
  // A value above 999999 prints more digits, and only the first six are used.
  uint32_t v;
  if (!HexField(text, from, from + 5, v)) return false;
  char buf[16];
  std::snprintf(buf, sizeof buf, "%.6u", v);
  a = (buf[0] - '0') * 10 + (buf[1] - '0');
  b = (buf[2] - '0') * 10 + (buf[3] - '0');
  c = (buf[4] - '0') * 10 + (buf[5] - '0');
  return true;
}

int CurrentCentury() {
  int y, m, d;
  DecodeDate(Now(), y, m, d);
  return y / 100 * 100;
}

// UTC date-time of the record, 0 when the date or the time is impossible.
double RecordDate(std::string_view text) {
  // The date is read from characters 17-22 and the time from 23-28.
  int day, month, yy, hour, minute, second;
  if (!SixDigits(text, 17, day, month, yy) || !SixDigits(text, 23, hour, minute, second))
    return 0;
  TDateTime t;
  // The year is the current century plus yy, with no window such as the one the NMEA reader uses.
  // An impossible date or time gives 0, the zero date.
  if (!TryEncodeDateTime(CurrentCentury() + yy, month, day, hour, minute, second, 0, t)) return 0;
  return t;
}

// Fields shared by both layouts after the coordinates.
bool DecodeTail(std::string_view text, bool lowMinorA, TDecodedRecord& out) {
  // Speed is read at 29-36, AN1 at 37-40 and AN2 at 41-44. Inputs and power swap places with
  // lowMinorA, and the type is read at 51-52; characters 53-54 are not read here.
  int32_t speed;
  uint32_t an1, an2hi, an2lo, power, inputs, type;
  if (!SignedField(text, 29, speed)) return false;
  if (!HexField(text, 37, 40, an1)) return false;
  if (!HexField(text, 41, 42, an2hi) || !HexField(text, 43, 44, an2lo)) return false;
  if (lowMinorA) {
    if (!HexField(text, 45, 46, inputs) || !HexField(text, 47, 50, power)) return false;
  } else {
    if (!HexField(text, 45, 48, power) || !HexField(text, 49, 50, inputs)) return false;
  }
  if (!HexField(text, 51, 52, type)) return false;
  // Example: a raw speed of 10000 becomes 10 and then 18.52.
  out.SPD = speed / static_cast<double>(1000.0f) * 1.852L;
  out.AN1 = static_cast<int>(an1);
  // Two bytes, high first: "0102" gives 258.
  out.AN2 = static_cast<int>(an2hi * 256 + an2lo);
  out.CAR_POWER = static_cast<int>(power);
  out.InputsByte = static_cast<int>(inputs);
  out.TypeByte = static_cast<int>(type);
  return true;
}

}  // namespace

const std::string& EmptyRecordText() {
  // The text holds exactly 54 "F" characters, and MakeRecordRow compares whole texts against it.
  static const std::string empty(kRecordTextLength, 'F');
  return empty;
}

std::string RecordNumberText(int n) {
  char buf[16];
  // The number is padded to four upper-case digits, and values above 0xFFFF print more: 258 gives
  // "0102".
  std::snprintf(buf, sizeof buf, "%04X", static_cast<unsigned>(n));
  return buf;
}

bool ParseRecordNumber(std::string_view name, int& n) {
  // At most 8 hex digits are accepted, and the value must fit in an int.
  if (name.empty() || name.size() > 8) return false;
  uint32_t v;
  if (!HexField(name, 1, name.size(), v)) return false;
  if (v > 0x7FFFFFFF) return false;
  n = static_cast<int>(v);
  return true;
}

bool KnownFirmware(int major) { return major == 502 || major == 503; }

bool CheckRecordSum(int n, std::string_view text) {
  // Example: record 0x0102 adds 1 + 2 = 3, so the text's bytes must add up to 253 modulo 256.
  unsigned sum = ((static_cast<unsigned>(n) >> 8) & 0xFF) + (static_cast<unsigned>(n) & 0xFF);
  for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
    int hi = HexDigit(text[i]), lo = HexDigit(text[i + 1]);
    if (hi < 0 || lo < 0) return false;
    sum += static_cast<unsigned>(hi * 16 + lo);
  }
  return sum % 256 == 0;
}

bool DecodeRecordB(std::string_view text, TDecodedRecord& out) {
  int32_t lat, lon;
  if (!SignedField(text, 1, lat) || !SignedField(text, 9, lon)) return false;
  out.Lat = lat / static_cast<double>(100000.0f);
  out.Lon = lon / static_cast<double>(100000.0f);
  out.RecDate = RecordDate(text);
  return DecodeTail(text, false, out);
}

bool DecodeRecordA(std::string_view text, int minor, TDecodedRecord& out) {
  if (!UnsignedCoordinate(text, 1, out.Lat) || !UnsignedCoordinate(text, 9, out.Lon))
    return false;
  out.RecDate = RecordDate(text);
  return DecodeTail(text, minor < 70, out);
}

TRecordRow MakeRecordRow(int major, int minor, int n, std::string_view text) {
  TRecordRow row;
  row.Rid = n;
  // The empty check comes before the checksum, so a never-written slot is -1 and never -2.
  if (text == EmptyRecordText()) {
    row.Short = true;
    row.RecType = -1;
    return row;
  }
  if (!CheckRecordSum(n, text)) {
    row.Short = true;
    row.RecType = -2;
    return row;
  }
  TDecodedRecord rec;
  // Every major other than 502 takes layout A, so the caller must pass a KnownFirmware major.
  bool ok = major == 502 ? DecodeRecordB(text, rec) : DecodeRecordA(text, minor, rec);
  // A failed decode drops any fields it had already set. TypeByte 0 then gives -3, and the D flags
  // keep their default of 1.
  if (!ok) rec = TDecodedRecord();
  switch (rec.TypeByte) {
    case 1: row.RecType = 2; break;
    case 2:
    case 3: row.RecType = 1; break;
    default: row.RecType = -3; break;
  }
  row.Lat = rec.Lat;
  row.Lon = rec.Lon;
  row.SPD = rec.SPD;
  row.RecDate = rec.RecDate;
  row.AN1 = rec.AN1;
  row.AN2 = rec.AN2;
  row.CAR_POWER = rec.CAR_POWER;
  if (ok) {
    // D1 is on when bit 0x04 is set, and D2..D6 are on when their bits are clear. Power reads bit
    // 0x40 with opposite senses for 502 and for other majors. Example: byte 0x3F gives D1 = 2,
    // D2..D6 = 1, and Power 2 under 502.
    const int b = rec.InputsByte;
    auto on = [](bool cond) { return cond ? 2 : 1; };
    row.D1 = on(b & 0x04);
    row.D2 = on(!(b & 0x01));
    row.D3 = on(!(b & 0x08));
    row.D4 = on(!(b & 0x02));
    row.D5 = on(!(b & 0x10));
    row.D6 = on(!(b & 0x20));
    row.Power = major == 502 ? on(!(b & 0x40)) : on(b & 0x40);
  }
  return row;
}

// Example: "07.502.146" gives major "502" (after the dot) and minor "146" (the last three
// characters). Without a dot, the major is the first three characters, and a text shorter than
// three characters is the minor whole. Any non-digit fails.
bool ParseFirmwareVersion(std::string_view version, int& major, int& minor) {
  auto decimal = [](std::string_view s, int& v) {
    if (s.empty()) return false;
    int r = 0;
    for (char c : s) {
      if (c < '0' || c > '9') return false;
      r = r * 10 + (c - '0');
    }
    v = r;
    return true;
  };
  std::size_t dot = version.find('.');
  std::string_view majorText =
      dot == std::string_view::npos ? version.substr(0, 3) : version.substr(dot + 1, 3);
  std::string_view minorText = version.size() >= 3 ? version.substr(version.size() - 3) : version;
  int ma, mi;
  if (!decimal(majorText, ma) || !decimal(minorText, mi)) return false;
  major = ma;
  minor = mi;
  return true;
}
