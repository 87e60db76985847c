#pragma once
// Date-time values as both programs keep them: a floating day count, whole days since
// 30 December 1899 (day 0), the fraction being the time of day (0.5 = 12:00).
// Conversions to calendar fields round to the nearest millisecond.
#include <cstdint>
#include <ctime>
#include <stdexcept>
#include <string>
#include <string_view>

using TDateTime = double;

// Raised by the non-Try encoders for an impossible date or time.
class EConvertError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

inline constexpr double kMsPerDay = 86400000.0;
// Day number of 1 January 1970 (the Unix epoch).
inline constexpr double kUnixEpochDays = 25569.0;

// Years 1..9999, months 1..12, days of the month; hours 0..23, minutes and seconds
// 0..59, milliseconds 0..999. False (and Result untouched) for anything else.
bool TryEncodeDate(int Year, int Month, int Day, TDateTime& Result);
bool TryEncodeTime(int Hour, int Min, int Sec, int MSec, TDateTime& Result);
bool TryEncodeDateTime(int Year, int Month, int Day, int Hour, int Min, int Sec, int MSec,
                       TDateTime& Result);
TDateTime EncodeDate(int Year, int Month, int Day);                    // throws EConvertError
TDateTime EncodeTime(int Hour, int Min, int Sec, int MSec);            // throws EConvertError
TDateTime EncodeDateTime(int Year, int Month, int Day, int Hour, int Min, int Sec,
                         int MSec = 0);                                // throws EConvertError

void DecodeDate(TDateTime Value, int& Year, int& Month, int& Day);
void DecodeTime(TDateTime Value, int& Hour, int& Min, int& Sec, int& MSec);
bool IsLeapYear(int Year);
int DaysInMonth(int Year, int Month);

// The current local date and time (wall clock, millisecond resolution).
TDateTime Now();

// Seconds since the Unix epoch (UTC) <-> day count of the same moment, no zone applied.
TDateTime UnixToDateTime(double UnixSeconds);
double DateTimeToUnix(TDateTime Value);

// Formats Value by a pattern. Tokens: yyyy, yy, mm, m (month), dd, d, hh, h, nn, n
// (minutes), ss, s, zzz (milliseconds); any other character is copied as it stands.
// Example: FormatDateTime("dd.mm.yyyy hh:nn:ss", t) -> "05.03.2012 07:08:09".
std::string FormatDateTime(std::string_view Pattern, TDateTime Value);
// The program's short date "dd.mm.yyyy" and long time "hh:nn:ss".
std::string DateToStr(TDateTime Value);
std::string TimeToStr(TDateTime Value);
// Date, a blank and time; the time is left out when it is exactly midnight.
std::string DateTimeToStr(TDateTime Value);
