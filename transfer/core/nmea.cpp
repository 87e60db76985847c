/*
 * Reads an RMC sentence held in TNMEA. NmeaField cuts a field out by its comma positions,
 * DotToComma and CommaNumber turn a dotted coordinate into a double, and TwoDigits with FullYear
 * build the UTC date-time that UtcToLocal shifts. ParseRMC goes on after a part fails, so each
 * value that reads is still filled, and the result is false when the status or any part fails.
 * Create and FromText only store the text with a leading "$".
 */
#include "transfer/core/nmea.h"

#include <cmath>
#include <vector>

#include "link/helpers.h"
#include "platform/datetime.h"

namespace {

// NmeaField records at most 30 comma positions and answers "" for field 30 and above.
constexpr int kMaxCommas = 30;

// A text too short or a non-digit gives false and leaves v untouched; "2305" at 0 gives 23.
bool TwoDigits(std::string_view s, std::size_t at, int& v) {
  if (at + 2 > s.size()) return false;
  char a = s[at], b = s[at + 1];
  if (a < '0' || a > '9' || b < '0' || b > '9') return false;
  v = (a - '0') * 10 + (b - '0');
  return true;
}

// A decimal number with "," as the decimal separator: optional sign, digits,
// optionally "," and more digits.
bool CommaNumber(std::string_view s, double& v) {
  // Example: "-5530,25" gives whole 5530, then 0.2 and 0.05, so the result is -5530.25. The digits
  // flag is set by either part, so ",5" reads 0.5 but "," alone or "-" alone fails. Any character
  // left over also fails.
  std::size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  double whole = 0, scale = 1;
  bool digits = false;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i, digits = true) whole = whole * 10 + (s[i] - '0');
  if (i < s.size() && s[i] == ',') {
    for (++i; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i, digits = true) {
      scale /= 10;
      whole += (s[i] - '0') * scale;
    }
  }
  // More digits than a double holds (over 308 before the separator) do not read.
  if (!digits || i != s.size() || !std::isfinite(whole)) return false;
  v = negative ? -whole : whole;
  return true;
}

// The two-digit year within the 100 years that begin 50 years before now.
int FullYear(int yy) {
  // Example: for a window start of 1974, start - start % 100 is 1900. yy 80 gives 1980; yy 30
  // gives 1930, which is below the start and becomes 2030.
  int y, m, d;
  DecodeDate(Now(), y, m, d);
  int start = y - 50;
  int year = start - start % 100 + yy;
  if (year < start) year += 100;
  return year;
}

}  // namespace

// FromText is the same as Create.
TNMEA TNMEA::Create(const std::string& text) {
  TNMEA n;
  n.Sentence = text;
  n.EnsureDollar();
  return n;
}

TNMEA TNMEA::FromText(const std::string& text) { return Create(text); }

// An empty text becomes "$".
void TNMEA::EnsureDollar() {
  if (Sentence.empty() || Sentence[0] != '$') Sentence = "$" + Sentence;
}

// Field n is the text between comma n-1 and comma n, so text after the final comma is never
// returned. Example: "$GPRMC,123519,A" gives field 1 "$GPRMC" and field 2 "123519", but field 3 ""
// because no comma follows "A". A sentence with no comma gives "" even for field 1.
std::string NmeaField(std::string_view sentence, int n) {
  if (n < 1 || n >= kMaxCommas) return "";
  std::vector<std::size_t> commas;
  for (std::size_t i = 0; i < sentence.size() && commas.size() < kMaxCommas; ++i)
    if (sentence[i] == ',') commas.push_back(i);
  if (n == 1) return commas.empty() ? "" : std::string(sentence.substr(0, commas[0]));
  if (static_cast<std::size_t>(n) > commas.size()) return "";
  std::size_t from = commas[n - 2] + 1, to = commas[n - 1];
  return std::string(sentence.substr(from, to - from));
}

std::string DotToComma(std::string_view text) {
  std::string s(text);
  for (char& c : s)
    if (c == '.') c = ',';
  return s;
}

bool TNMEA::ParseRMC(double& lat, double& lon, double& time) const {
  // The status must be exactly "A".
  bool result = NmeaField(Sentence, 3) == "A";

  // Field 10 is DDMMYY and field 2 is HHMMSS. TwoDigits checks only the positions it reads, so
  // characters after the sixth are ignored.
  const std::string date = NmeaField(Sentence, 10), clock = NmeaField(Sentence, 2);
  int day, month, yy, hour, minute, second;
  TDateTime utc;
  if (TwoDigits(date, 0, day) && TwoDigits(date, 2, month) && TwoDigits(date, 4, yy) &&
      TwoDigits(clock, 0, hour) && TwoDigits(clock, 2, minute) && TwoDigits(clock, 4, second) &&
      TryEncodeDateTime(FullYear(yy), month, day, hour, minute, second, 0, utc)) {
    time = UtcToLocal(utc);
  } else {
    time = 0;
    result = false;
  }

  double la, lo;
  // The coordinates keep the ddmm.mmmm form. The dot becomes "," so that CommaNumber accepts it.
  if (CommaNumber(DotToComma(NmeaField(Sentence, 4)), la) &&
      CommaNumber(DotToComma(NmeaField(Sentence, 6)), lo)) {
    lat = la;
    lon = lo;
  } else {
    lat = 0;
    lon = 0;
    result = false;
  }
  // Anything but "N", an empty field included, negates the latitude, and anything but "E" negates
  // the longitude. This also applies to a zero set after a failed read.
  if (NmeaField(Sentence, 5) != "N") lat = -lat;
  if (NmeaField(Sentence, 7) != "E") lon = -lon;
  return result;
}
