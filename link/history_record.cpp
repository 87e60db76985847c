#include "link/history_record.h"

#include <cstdio>
#include <optional>

namespace {

constexpr uint16_t kLargeLayoutFamily = 130;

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

// Latitude or longitude from the eight characters at Pos: bit 31 is the sign.
// The leading digit is known only as an upper-case hex digit; anything else
// there counts as 0 with a positive sign.
bool ParseCoordinate(std::string_view rec, size_t pos, double& value, int32_t& sign) {
  if (rec.size() < pos - 1 + 8) return false;
  char first = rec[pos - 1];
  int top = (first >= '0' && first <= '9') ? first - '0'
            : (first >= 'A' && first <= 'F') ? first - 'A' + 10
                                             : 0;
  auto rest = HexField(rec, pos + 1, 7);
  if (!rest) return false;
  int32_t s = 1;
  if (top & 8) {
    s = -1;
    top &= 7;
  }
  uint32_t magnitude = (static_cast<uint32_t>(top) << 28) | *rest;
  sign = s;
  value = magnitude / 100000.0;
  return true;
}

// Six decimal digits of a 24-bit field (at least six, leading zeros kept; a
// larger number keeps only its first six).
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

// Fields of the two layouts at their 1-based positions.
struct TLayout {
  size_t voltage;  // 0: none
  size_t state;
  size_t key;
  size_t kind;
};
constexpr TLayout kLayout48{0, 45, 47, 48};
constexpr TLayout kLayout52{45, 49, 51, 52};

bool ParseRecord(std::string_view rec, const TLayout& lay, THistoryRecord& r) {
  // First stage: position, date and time. A failure here only makes the date
  // unreadable; the fields already decoded keep their values.
  bool stageOk = ParseCoordinate(rec, 1, r.Latitude, r.LatitudeSign) &&
                 ParseCoordinate(rec, 9, r.Longitude, r.LongitudeSign);
  int date[3], time[3];
  TDateTime dt = 0;
  stageOk = stageOk && SixDigits(rec, 17, date) && SixDigits(rec, 23, time) &&
            TryEncodeDateTime(CurrentCentury() + date[2], date[1], date[0], time[0], time[1],
                              time[2], 0, dt);
  r.DateTime = stageOk ? dt : 0;

  // Second stage: any unreadable field ends the decoding.
  auto speed = HexField(rec, 29, 8);
  if (!speed) return false;
  r.Speed = static_cast<int32_t>(*speed) / 1000.0 * 1.852;
  auto a1 = HexField(rec, 37, 4);
  if (!a1) return false;
  r.Analog1 = static_cast<int32_t>(*a1);
  auto a2 = HexField(rec, 41, 4);
  if (!a2) return false;
  r.Analog2 = static_cast<int32_t>(*a2);
  if (lay.voltage) {
    auto v = HexField(rec, lay.voltage, 4);
    if (!v) return false;
    r.Voltage = static_cast<int32_t>(*v);
  }
  auto st = HexField(rec, lay.state, 2);
  if (!st) return false;
  uint32_t b = *st;
  r.Inputs[1] = (b & 0x04) != 0;  // input 1 triggers on the positive level
  r.Inputs[2] = (b & 0x01) == 0;  // inputs 2..6 on the negative level
  r.Inputs[3] = (b & 0x08) == 0;
  r.Inputs[4] = (b & 0x02) == 0;
  r.Inputs[5] = (b & 0x10) == 0;
  r.Inputs[6] = (b & 0x20) == 0;
  r.MainPower = (b & 0x40) == 0;
  auto kind = HexField(rec, lay.kind, 1);
  if (!kind) return false;
  r.Kind = static_cast<int32_t>(*kind);
  auto key = HexField(rec, lay.key, 1);
  if (!key) return false;
  r.KeyNumber = static_cast<int32_t>(*key);
  return true;
}

}  // namespace

int MaxRecordIndex(uint16_t family) { return family >= kLargeLayoutFamily ? 65503 : 65519; }

int RecordTextLength(uint16_t family) { return family >= kLargeLayoutFamily ? 54 : 50; }

std::string EmptyRecord(uint16_t family) {
  return std::string(static_cast<size_t>(RecordTextLength(family)), 'F');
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
