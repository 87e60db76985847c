#pragma once
// One history record as a row of the History page's table: the record index,
// then one text per column, the record's own text last.
#include <cstdint>
#include <string>
#include <string_view>

#include <QStringList>

// The table's columns: 19, or 14 for a new-line panel (one input column).
inline constexpr int kHistoryColumns = 19;
inline constexpr int kHistoryColumnsNewLine = 14;
int HistoryColumnCount(bool newLine);

// Latitude or longitude (degrees x 100 plus minutes) as degrees, minutes,
// seconds with hundredths and the hemisphere letter: 5957.1234 north gives
// 59°57'07.40"N.
std::string FormatCoordinate(bool isLatitude, int sign, double value);

struct THistoryRowOptions {
  uint16_t family = 0;  // layout and empty slot: 48 below 130, 52 from 130
  bool newLine = false; // one input column instead of six
  bool dms = false;     // coordinates as degrees, minutes, seconds
};

// The sub-items of one record row (every column after the index). A record
// that does not decode, or an empty slot, gives one blank per column and its
// text; `dropFromCache` then says that the panel should be asked again.
QStringList FormatHistoryRow(std::string_view name, std::string_view value, const THistoryRowOptions& options,
                             bool& dropFromCache);
