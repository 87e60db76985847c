// History record texts, generated history points and position sentences of the
// virtual panel: pure functions, no panel state.
#include "virtual_panel.h"

#include <cstdio>
#include <cstdlib>

namespace {

std::string Hex(uint32_t value, int digits) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%0*X", digits, value);
  return buf;
}

// Sign-and-magnitude coordinate as the record carries it: bit 31 set for
// south or west.
uint32_t Coordinate(int32_t value) {
  uint32_t magnitude = static_cast<uint32_t>(std::llabs(static_cast<long long>(value))) & 0x7FFFFFFFu;
  return value < 0 ? (magnitude | 0x80000000u) : magnitude;
}

// Calendar date of a day count from 1 January 1970, so that generated time
// stamps run correctly across month and year ends.
void CivilFromDays(long days, int& y, int& m, int& d) {
  // Howard Hinnant's algorithm, counted from 1970-01-01.
  days += 719468;
  long era = (days >= 0 ? days : days - 146096) / 146097;
  unsigned doe = static_cast<unsigned>(days - era * 146097);
  unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  long yy = static_cast<long>(yoe) + era * 400;
  unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  unsigned mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yy + (m <= 2 ? 1 : 0));
}

}  // namespace

uint8_t VirtualPanel::RecordChecksum(int index, std::string_view text) {
  unsigned sum = ((index >> 8) & 0xFF) + (index & 0xFF);
  for (size_t i = 0; i + 1 < text.size(); i += 2)
    sum += static_cast<unsigned>(std::strtoul(std::string(text.substr(i, 2)).c_str(), nullptr, 16));
  return static_cast<uint8_t>((256 - (sum & 0xFF)) & 0xFF);
}

std::string VirtualPanel::EncodeRecord(int index, const HistoryPoint& p, int length) {
  std::string t;
  t += Hex(Coordinate(p.latitude), 8);
  t += Hex(Coordinate(p.longitude), 8);
  t += Hex(static_cast<uint32_t>(p.day * 10000 + p.month * 100 + p.year), 6);
  t += Hex(static_cast<uint32_t>(p.hour * 10000 + p.minute * 100 + p.second), 6);
  t += Hex(static_cast<uint32_t>(p.speed), 8);
  t += Hex(p.analog1, 4);
  t += Hex(p.analog2, 4);
  if (length >= 54) t += Hex(p.voltage, 4);
  t += Hex(p.state, 2);
  t += Hex(p.key & 0xF, 1);
  t += Hex(p.kind & 0xF, 1);
  t += Hex(RecordChecksum(index, t), 2);
  return t;
}

std::string VirtualPanel::EmptyRecord(uint16_t family) {
  return std::string(family >= 130 ? 54 : 50, 'F');
}

VirtualPanel::HistoryPoint VirtualPanel::GeneratedPoint(int n) {
  HistoryPoint p;
  // A track wandering north-east of 59 56.12345 N, 30 18.54321 E, one point a
  // minute from 15 June 2012 10:00:00 UTC.
  // (the latitude's minutes stay below 60: 56.12345 + 3996 x 0.00097 < 60)
  p.latitude = 595612345 + (n % 3997) * 97;
  p.longitude = 301854321 + (n % 5000) * 113;
  long seconds = 10L * 3600 + static_cast<long>(n) * 60;
  long days = seconds / 86400;
  seconds %= 86400;
  int y, m, d;
  CivilFromDays(15506 + days, y, m, d);  // 15506: 15 June 2012 counted from 1970-01-01
  p.day = d;
  p.month = m;
  p.year = y % 100;
  p.hour = static_cast<int>(seconds / 3600);
  p.minute = static_cast<int>(seconds / 60 % 60);
  p.second = static_cast<int>(seconds % 60);
  p.speed = (n * 1237) % 120000;
  p.analog1 = static_cast<uint16_t>((n * 7) % 4096);
  p.analog2 = static_cast<uint16_t>((n * 13 + 100) % 4096);
  p.voltage = static_cast<uint16_t>(12000 + n % 700);
  p.state = static_cast<uint8_t>((n * 29 + 0x3B) & 0x7F);
  p.key = 0;
  p.kind = static_cast<uint8_t>(1 + n % 3);
  return p;
}

std::string VirtualPanel::MakeRmc(const HistoryPoint& p, bool valid) {
  auto coord = [](int32_t v, int degreeDigits) {
    long long a = std::llabs(static_cast<long long>(v));
    char buf[32];
    std::snprintf(buf, sizeof buf, "%0*lld.%05lld", degreeDigits + 2, a / 100000, a % 100000);
    return std::string(buf);
  };
  char buf[160];
  std::snprintf(buf, sizeof buf, "GPRMC,%02d%02d%02d,%c,%s,%c,%s,%c,%05.1f,000.0,%02d%02d%02d,,",
                p.hour, p.minute, p.second, valid ? 'A' : 'V', coord(p.latitude, 2).c_str(),
                p.latitude < 0 ? 'S' : 'N', coord(p.longitude, 3).c_str(),
                p.longitude < 0 ? 'W' : 'E', p.speed / 1000.0, p.day, p.month, p.year);
  std::string body = buf;
  unsigned sum = 0;
  for (char c : body) sum ^= static_cast<unsigned char>(c);
  return "$" + body + "*" + Hex(sum, 2);
}
