#include "link/history_record.h"

#include <cstdio>
#include <optional>

namespace {

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// A field of the record: exactly Width hex digits (either case) from the
// 1-based position Pos. A short record or a stray character gives nothing.
std::optional<uint32_t> HexField(std::string_view rec, size_t pos, size_t width) {
  if (pos < 1 || rec.size() < pos - 1 + width) return std::nullopt;
  uint32_t v = 0;
  for (size_t i = 0; i < width; ++i) {
    int d = HexDigitValue(rec[pos - 1 + i]);
    if (d < 0) return std::nullopt;
    v = (v << 4) | static_cast<uint32_t>(d);
  }
  return v;
}

// Where every layout keeps its first fields (1-based positions).
constexpr size_t kLatitudeAt = 1;
constexpr size_t kLongitudeAt = 9;
constexpr size_t kDateAt = 17;
constexpr size_t kTimeAt = 23;
constexpr size_t kSpeedAt = 29;     // eight digits: signed thousandths of a knot
constexpr size_t kAnalog1At = 37;   // four digits
constexpr size_t kAnalog2At = 41;   // four digits

// Where a layout keeps the fields after the second analog input.
struct TTailPositions {
  size_t voltage;  // four digits; 0: the layout has none
  size_t state;    // two digits: input states and supply
  size_t key;      // Kortuner: the key digit; Kortrans: the type byte, with the kind digit
  size_t kind;     // Kortuner: the kind digit
};
constexpr TTailPositions kLayout48{0, 45, 47, 48};
constexpr TTailPositions kLayout52{45, 49, 51, 52};
// Kortrans's layout A below minor 70: the inputs byte first, the voltage after it.
constexpr TTailPositions kLayoutAEarly{47, 45, 51, 52};

// A coordinate of eight characters as a magnitude (bits 0 to 30) and bit 31.
// The leading digit is known only as an upper-case hex digit; anything else
// there counts as 0 with the bit clear. False when the text is too short or one
// of the other seven characters is not hex.
bool CoordinateMagnitude(std::string_view rec, size_t pos, uint32_t& magnitude, bool& bit31) {
  if (rec.size() < pos - 1 + 8) return false;
  const char first = rec[pos - 1];
  uint32_t top = (first >= '0' && first <= '9')   ? static_cast<uint32_t>(first - '0')
                 : (first >= 'A' && first <= 'F') ? static_cast<uint32_t>(first - 'A' + 10)
                                                  : 0;
  auto rest = HexField(rec, pos + 1, 7);
  if (!rest) return false;
  bit31 = (top & 8) != 0;
  magnitude = ((top & 7) << 28) | *rest;
  return true;
}

// Six decimal digits of a 24-bit field (at least six, leading zeros kept; a
// larger number keeps only its first six), as three two-digit numbers.
bool SixDigits(std::string_view rec, size_t pos, int d[3]) {
  auto v = HexField(rec, pos, 6);
  if (!v) return false;
  char buf[16];
  std::snprintf(buf, sizeof buf, "%06u", *v);
  for (int i = 0; i < 3; ++i) d[i] = (buf[2 * i] - '0') * 10 + (buf[2 * i + 1] - '0');
  return true;
}

int CurrentCentury() {
  int y, m, d;
  DecodeDate(Now(), y, m, d);
  return y / 100 * 100;
}

// The record's UTC date and time: DDMMYY and HHMMSS, the year in the current
// century. 0 when a field is no hex number or the date or time is impossible.
TDateTime RecordDateTime(std::string_view rec) {
  int date[3], time[3];
  TDateTime dt = 0;
  if (!SixDigits(rec, kDateAt, date) || !SixDigits(rec, kTimeAt, time) ||
      !TryEncodeDateTime(CurrentCentury() + date[2], date[1], date[0], time[0], time[1], time[2], 0,
                         dt))
    return 0;
  return dt;
}

// The state byte: input 1 triggers on the positive level (bit 2 set), inputs 2
// to 6 on the negative level (bits 0, 3, 1, 4, 5 clear); bit 6 clear is the
// main supply. Bit 7 is not used.
void ReadStateByte(uint32_t b, std::array<bool, 7>& inputs, bool& mainPower) {
  inputs[1] = (b & 0x04) != 0;
  inputs[2] = (b & 0x01) == 0;
  inputs[3] = (b & 0x08) == 0;
  inputs[4] = (b & 0x02) == 0;
  inputs[5] = (b & 0x10) == 0;
  inputs[6] = (b & 0x20) == 0;
  mainPower = (b & 0x40) == 0;
}

// ---- Kortuner's reading ----

// Latitude or longitude: bit 31 is the sign.
bool ParseCoordinate(std::string_view rec, size_t pos, double& value, int32_t& sign) {
  uint32_t magnitude;
  bool south;
  if (!CoordinateMagnitude(rec, pos, magnitude, south)) return false;
  sign = south ? -1 : 1;
  value = magnitude / 100000.0;
  return true;
}

bool ParseRecord(std::string_view rec, const TTailPositions& lay, THistoryRecord& r) {
  // First stage: position, date and time. A failure here only makes the date
  // unreadable; the fields already decoded keep their values.
  const bool positionOk = ParseCoordinate(rec, kLatitudeAt, r.Latitude, r.LatitudeSign) &&
                          ParseCoordinate(rec, kLongitudeAt, r.Longitude, r.LongitudeSign);
  r.DateTime = positionOk ? RecordDateTime(rec) : 0;

  // Second stage: any unreadable field ends the decoding.
  auto speed = HexField(rec, kSpeedAt, 8);
  if (!speed) return false;
  r.Speed = static_cast<int32_t>(*speed) / 1000.0 * 1.852;
  auto a1 = HexField(rec, kAnalog1At, 4);
  if (!a1) return false;
  r.Analog1 = static_cast<int32_t>(*a1);
  auto a2 = HexField(rec, kAnalog2At, 4);
  if (!a2) return false;
  r.Analog2 = static_cast<int32_t>(*a2);
  if (lay.voltage) {
    auto v = HexField(rec, lay.voltage, 4);
    if (!v) return false;
    r.Voltage = static_cast<int32_t>(*v);
  }
  auto st = HexField(rec, lay.state, 2);
  if (!st) return false;
  ReadStateByte(*st, r.Inputs, r.MainPower);
  auto kind = HexField(rec, lay.kind, 1);
  if (!kind) return false;
  r.Kind = static_cast<int32_t>(*kind);
  auto key = HexField(rec, lay.key, 1);
  if (!key) return false;
  r.KeyNumber = static_cast<int32_t>(*key);
  return true;
}

// ---- Kortrans's reading ----

// Kortrans divides by these constants as they were kept: 100000 and 1000 in
// single precision (both exact), 1.852 in extended precision.
constexpr double kCoordinateDivisor = static_cast<double>(100000.0f);
constexpr double kSpeedDivisor = static_cast<double>(1000.0f);
constexpr long double kKnotInKmh = 1.852L;

// Layout B's coordinate: the eight digits as a signed 32-bit number.
std::optional<double> SignedCoordinate(std::string_view text, size_t pos) {
  auto v = HexField(text, pos, 8);
  if (!v) return std::nullopt;
  return static_cast<int32_t>(*v) / kCoordinateDivisor;
}

// Layout A's coordinate: bit 31 cleared (the first digit's binary text with its
// first digit made "0"), so never negative.
std::optional<double> UnsignedCoordinate(std::string_view text, size_t pos) {
  uint32_t magnitude;
  bool bit31;
  if (!CoordinateMagnitude(text, pos, magnitude, bit31)) return std::nullopt;
  return static_cast<int32_t>(magnitude) / kCoordinateDivisor;
}

// The kind of record its type byte names, as table `records` keeps it.
int RecordType(uint32_t typeByte) {
  switch (typeByte) {
    case 1: return 2;
    case 2:
    case 3: return 1;
    default: return -3;
  }
}

// The fields after the coordinates, date and time; Out changes only when all
// of them convert.
bool DecodeTail(std::string_view text, const TTailPositions& at, bool powerWhenBit6Set,
                kortrans::TRecordRow& out) {
  auto speed = HexField(text, kSpeedAt, 8);
  auto an1 = HexField(text, kAnalog1At, 4);
  auto an2 = HexField(text, kAnalog2At, 4);
  auto power = HexField(text, at.voltage, 4);
  auto inputs = HexField(text, at.state, 2);
  auto type = HexField(text, at.key, 2);
  if (!speed || !an1 || !an2 || !power || !inputs || !type) return false;
  out.SPD = static_cast<double>(static_cast<int32_t>(*speed) / kSpeedDivisor * kKnotInKmh);
  out.AN1 = static_cast<int>(*an1);
  out.AN2 = static_cast<int>(*an2);
  out.CAR_POWER = static_cast<int>(*power);
  std::array<bool, 7> on{};
  bool mainPower;
  ReadStateByte(*inputs, on, mainPower);
  auto flag = [](bool set) { return set ? 2 : 1; };
  out.D1 = flag(on[1]);
  out.D2 = flag(on[2]);
  out.D3 = flag(on[3]);
  out.D4 = flag(on[4]);
  out.D5 = flag(on[5]);
  out.D6 = flag(on[6]);
  out.Power = flag(powerWhenBit6Set ? !mainPower : mainPower);
  out.RecType = RecordType(*type);
  return true;
}

}  // namespace

std::string EmptyRecord(uint16_t family) {
  return std::string(static_cast<size_t>(RecordTextLength(family)), 'F');
}

bool RecordLineHasName(std::string_view line) { return line.find('>') != std::string_view::npos; }

std::string_view RecordLineName(std::string_view line) {
  size_t p = line.find('>');
  return p == std::string_view::npos ? std::string_view{} : line.substr(0, p);
}

std::string_view RecordLineValue(std::string_view line) {
  size_t p = line.find('>');
  return p == std::string_view::npos ? std::string_view{} : line.substr(p + 1);
}

std::string RecordIndexText(uint32_t index) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04X", index);
  return buf;
}

bool ParseRecordNumber(std::string_view name, int& n) {
  if (name.empty() || name.size() > 8) return false;
  auto v = HexField(name, 1, name.size());
  if (!v || *v > 0x7FFFFFFF) return false;
  n = static_cast<int>(*v);
  return true;
}

bool ParseRecordIndex(std::string_view text, int& index) {
  return text.size() <= 4 && ParseRecordNumber(text, index);
}

bool RecordChecksumOk(uint16_t index, std::string_view record) {
  unsigned sum = (index >> 8) + (index & 0xFF);
  for (size_t i = 0; i + 1 < record.size(); i += 2) {
    int hi = HexDigitValue(record[i]);
    int lo = HexDigitValue(record[i + 1]);
    if (hi < 0 || lo < 0) return false;
    sum += static_cast<unsigned>(hi * 16 + lo);
  }
  return sum % 256 == 0;
}

bool ParseRecord48(std::string_view record, THistoryRecord& rec) {
  return ParseRecord(record, kLayout48, rec);
}

bool ParseRecord52(std::string_view record, THistoryRecord& rec) {
  return ParseRecord(record, kLayout52, rec);
}

namespace kortrans {

bool KnownFirmware(int major) { return major == 502 || major == 503; }

bool DecodeRecordB(std::string_view text, TRecordRow& out) {
  auto lat = SignedCoordinate(text, kLatitudeAt);
  auto lon = SignedCoordinate(text, kLongitudeAt);
  if (!lat || !lon) return false;
  out.Lat = *lat;
  out.Lon = *lon;
  out.RecDate = RecordDateTime(text);
  return DecodeTail(text, kLayout52, false, out);
}

bool DecodeRecordA(std::string_view text, int minor, TRecordRow& out) {
  auto lat = UnsignedCoordinate(text, kLatitudeAt);
  if (!lat) return false;
  out.Lat = *lat;
  auto lon = UnsignedCoordinate(text, kLongitudeAt);
  if (!lon) return false;
  out.Lon = *lon;
  out.RecDate = RecordDateTime(text);
  return DecodeTail(text, minor < 70 ? kLayoutAEarly : kLayout52, true, out);
}

bool DecodeRecord(int major, int minor, std::string_view text, TRecordRow& out) {
  return major == 502 ? DecodeRecordB(text, out) : DecodeRecordA(text, minor, out);
}

}  // namespace kortrans
