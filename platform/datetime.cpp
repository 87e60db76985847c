/*
 * Converts between calendar fields and the day-count TDateTime, formats it as text and reads the
 * local clock. Encoding goes through DaysFromCivil, which counts days from the Unix epoch, and
 * then adds kUnixEpochDays. Decoding goes through Split, which rounds to a whole millisecond and
 * separates the day from the time of day, then through CivilFromDays and plain division. The Try
 * encoders check every field and leave Result untouched on failure. The throwing encoders, Now and
 * the formatters are all built on them.
 */
#include "platform/datetime.h"

#include <chrono>
#include <cmath>
#include <cstdio>

namespace {

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  // Years are counted from March, so the leap day is the last day of a year. 719468 is the day
  // count from 1 March of year 0 to 1970-01-01. Worked: 1970-01-01 gives y=1969, era=4, yoe=369,
  // doy=306 and doe=135080, so 4*146097+135080-719468 = 0.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// Reverses DaysFromCivil over the same 400-year eras of 146097 days. mp counts months from March,
// so mp 10 and 11 are January and February of the next year; that is why m<=2 adds one to the
// year.
void CivilFromDays(int64_t z, int& y, int& m, int& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(static_cast<int64_t>(yoe) + era * 400 + (m <= 2));
}

// Whole days and milliseconds of the day, rounded to the nearest millisecond. The time
// of day is the fraction's absolute value, as the class library reads negative values.
void Split(TDateTime v, int64_t& days, int64_t& msOfDay) {
  // Example: -1.25 (29 December 1899, 06:00) gives days -1 and msOfDay 21600000, because the sign
  // of the fraction is dropped.
  days = static_cast<int64_t>(std::trunc(v));
  const double frac = std::fabs(v - std::trunc(v));
  msOfDay = std::llround(frac * kMsPerDay);
  if (msOfDay >= 86400000) {  // 23:59:59.9996 rounds into the next day
    msOfDay -= 86400000;
    days += v < 0 ? -1 : 1;
  }
}

void Pad(std::string& out, int value, int width) {
  char buf[16];
  // Width 1 pads nothing, and a value wider than width is written whole.
  std::snprintf(buf, sizeof buf, "%0*d", width, value);
  out += buf;
}

}  // namespace

bool IsLeapYear(int Year) {
  return (Year % 4 == 0) && (Year % 100 != 0 || Year % 400 == 0);
}

int DaysInMonth(int Year, int Month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Returning 0 for an impossible month also makes TryEncodeDate reject every day of it.
  if (Month < 1 || Month > 12) return 0;
  return kDays[Month - 1] + (Month == 2 && IsLeapYear(Year) ? 1 : 0);
}

bool TryEncodeDate(int Year, int Month, int Day, TDateTime& Result) {
  if (Year < 1 || Year > 9999 || Month < 1 || Month > 12 || Day < 1 ||
      Day > DaysInMonth(Year, Month))
    return false;
  // Example: 1970-01-01 is Unix day 0, which gives 25569.0.
  Result = static_cast<double>(DaysFromCivil(Year, Month, Day)) + kUnixEpochDays;
  return true;
}

bool TryEncodeTime(int Hour, int Min, int Sec, int MSec, TDateTime& Result) {
  if (Hour < 0 || Hour > 23 || Min < 0 || Min > 59 || Sec < 0 || Sec > 59 || MSec < 0 ||
      MSec > 999)
    return false;
  // Example: 12:00:00.000 is 43200000 ms, which gives 0.5.
  Result = (((Hour * 60.0 + Min) * 60.0 + Sec) * 1000.0 + MSec) / kMsPerDay;
  return true;
}

bool TryEncodeDateTime(int Year, int Month, int Day, int Hour, int Min, int Sec, int MSec,
                       TDateTime& Result) {
  // Example: 1899-12-29 06:00 has date -1 and time 0.25, giving -1.25, which Split reads back as
  // day -1 and 06:00.
  TDateTime date = 0, time = 0;
  if (!TryEncodeDate(Year, Month, Day, date) || !TryEncodeTime(Hour, Min, Sec, MSec, time))
    return false;
  // Before day 0 the fraction counts away from zero, as the class library keeps it.
  Result = date >= 0 ? date + time : date - time;
  return true;
}

TDateTime EncodeDate(int Year, int Month, int Day) {
  TDateTime r = 0;
  if (!TryEncodeDate(Year, Month, Day, r)) throw EConvertError("Invalid argument to date encode");
  return r;
}

TDateTime EncodeTime(int Hour, int Min, int Sec, int MSec) {
  TDateTime r = 0;
  if (!TryEncodeTime(Hour, Min, Sec, MSec, r)) throw EConvertError("Invalid argument to time encode");
  return r;
}

TDateTime EncodeDateTime(int Year, int Month, int Day, int Hour, int Min, int Sec, int MSec) {
  TDateTime r = 0;
  if (!TryEncodeDateTime(Year, Month, Day, Hour, Min, Sec, MSec, r))
    throw EConvertError("Invalid argument to date-time encode");
  return r;
}

void DecodeDate(TDateTime Value, int& Year, int& Month, int& Day) {
  int64_t days = 0, ms = 0;
  Split(Value, days, ms);
  // Split yields day numbers counted from 1899-12-30; subtracting kUnixEpochDays turns them into
  // the Unix-epoch days that CivilFromDays expects.
  CivilFromDays(days - static_cast<int64_t>(kUnixEpochDays), Year, Month, Day);
}

void DecodeTime(TDateTime Value, int& Hour, int& Min, int& Sec, int& MSec) {
  int64_t days = 0, ms = 0;
  Split(Value, days, ms);
  // After Split, ms is below 86400000, so Hour stays within 0..23.
  MSec = static_cast<int>(ms % 1000);
  ms /= 1000;
  Sec = static_cast<int>(ms % 60);
  ms /= 60;
  Min = static_cast<int>(ms % 60);
  Hour = static_cast<int>(ms / 60);
}

TDateTime UnixToDateTime(double UnixSeconds) {
  // 86400 seconds make one day, so 86400.0 gives 25570.0, which is 2 January 1970.
  return UnixSeconds / 86400.0 + kUnixEpochDays;
}

double DateTimeToUnix(TDateTime Value) {
  return (Value - kUnixEpochDays) * 86400.0;
}

TDateTime Now() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const int64_t ms = duration_cast<milliseconds>(now.time_since_epoch()).count();
  const time_t secs = static_cast<time_t>(ms / 1000);
  std::tm local{};
  // When local time cannot be had, the UTC moment is returned with no zone applied.
  if (localtime_r(&secs, &local) == nullptr) return UnixToDateTime(ms / 1000.0);
  TDateTime r = 0;
  // A leap second reported as 60 is held at 59, because TryEncodeTime rejects 60.
  TryEncodeDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                    local.tm_min, local.tm_sec > 59 ? 59 : local.tm_sec,
                    static_cast<int>(ms % 1000), r);
  return r;
}

std::string FormatDateTime(std::string_view Pattern, TDateTime Value) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0;
  DecodeDate(Value, y, mo, d);
  DecodeTime(Value, h, mi, s, ms);
  std::string out;
  std::size_t i = 0;
  // Tokens are tried longest first at the current position, so "yyyy" wins over "yy" and "mm" over
  // "m". Both "mm" and "m" always mean the month; minutes are "nn".
  auto at = [&](std::string_view tok) { return Pattern.substr(i, tok.size()) == tok; };
  while (i < Pattern.size()) {
    if (at("yyyy")) { Pad(out, y, 4); i += 4; }
    else if (at("yy")) { Pad(out, y % 100, 2); i += 2; }
    else if (at("zzz")) { Pad(out, ms, 3); i += 3; }
    else if (at("mm")) { Pad(out, mo, 2); i += 2; }
    else if (at("m")) { Pad(out, mo, 1); i += 1; }
    else if (at("dd")) { Pad(out, d, 2); i += 2; }
    else if (at("d")) { Pad(out, d, 1); i += 1; }
    else if (at("hh")) { Pad(out, h, 2); i += 2; }
    else if (at("h")) { Pad(out, h, 1); i += 1; }
    else if (at("nn")) { Pad(out, mi, 2); i += 2; }
    else if (at("n")) { Pad(out, mi, 1); i += 1; }
    else if (at("ss")) { Pad(out, s, 2); i += 2; }
    else if (at("s")) { Pad(out, s, 1); i += 1; }
    else { out.push_back(Pattern[i]); ++i; }
  }
  return out;
}

std::string DateToStr(TDateTime Value) { return FormatDateTime("dd.mm.yyyy", Value); }

std::string TimeToStr(TDateTime Value) { return FormatDateTime("hh:nn:ss", Value); }

std::string DateTimeToStr(TDateTime Value) {
  int h = 0, mi = 0, s = 0, ms = 0;
  DecodeTime(Value, h, mi, s, ms);
  // Both the test and the output are decoded from the same rounded milliseconds.
  if (h == 0 && mi == 0 && s == 0 && ms == 0) return DateToStr(Value);
  return DateToStr(Value) + " " + TimeToStr(Value);
}
