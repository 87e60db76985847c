/*
 * Turns one cached history entry into the text cells of the History table. FormatHistoryRow takes
 * the record index from the entry's name and decodes the value with ParseRecord48 or
 * ParseRecord52, as the family selects. It then builds the cells in column order, ending with the
 * checksum verdict and the raw text. Entries it cannot use come back as a blank row.
 * FormatCoordinate, Decimal and TakeTwoDigits render positions and numbers for those cells.
 */
#include "config/session/history_rows.h"

#include <cmath>

#include <QLocale>
#include <QString>

#include "link/helpers.h"
#include "link/history_record.h"
#include "link/shared_texts.h"
#include "platform/datetime.h"

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Value mod Divisor with two digits; Value becomes Value div Divisor.
std::string TakeTwoDigits(int64_t& value, int64_t divisor) {
  // Pads a single digit with a leading zero, so 7 becomes "07".
  const int64_t part = value % divisor;
  value /= divisor;
  return (part < 10 ? "0" : "") + std::to_string(part);
}

// The shortest decimal text of up to 15 significant digits, with the system's
// decimal separator and no group separators.
QString Decimal(double v) {
  // Uses 'g' with 15 digits, so 12.5 stays "12.5" with no trailing zeros.
  QLocale locale = QLocale::system();
  locale.setNumberOptions(QLocale::OmitGroupSeparator);
  return locale.toString(v, 'g', 15);
}

QStringList BlankRow(std::string_view value, bool newLine) {
  QStringList row;
  // Column count minus 2 blanks plus the value fills every column after the index: 17 blanks and
  // the value for 19 columns.
  for (int i = 0; i < HistoryColumnCount(newLine) - 2; ++i) row << " ";
  row << QString::fromStdString(std::string(value));
  return row;
}

}  // namespace

int HistoryColumnCount(bool newLine) { return newLine ? kHistoryColumnsNewLine : kHistoryColumns; }

std::string FormatCoordinate(bool isLatitude, int sign, double value) {
  const char letter = sign < 0 ? (isLatitude ? 'S' : 'W') : (isLatitude ? 'N' : 'E');
  // Splits degrees x 100 plus minutes into decimal degrees: 5957.1234 gives 59 + 57.1234 / 60 =
  // 59.9520567.
  const double degrees = std::trunc(value / 100) + (value / 100 - std::trunc(value / 100)) * 100 / 60;
  // For that example, 59.9520567 x 360000 rounds to 21582740. The text is then built right to
  // left: 40 hundredths, then 7 seconds, 57 minutes and 59 degrees.
  int64_t t = std::llround(degrees * 60 * 60 * 100);  // hundredths of an arc second
  std::string text = TakeTwoDigits(t, 100) + "\"" + letter;
  text = TakeTwoDigits(t, 60) + "." + text;
  text = TakeTwoDigits(t, 60) + "'" + text;
  return std::to_string(t) + "°" + text;
}

QStringList FormatHistoryRow(std::string_view name, std::string_view value, const THistoryRowOptions& options,
                             bool& dropFromCache) {
  dropFromCache = false;
  int index = 0;
  // A name with no record index is not a record, so it stays cached with dropFromCache still
  // false.
  if (!ParseRecordIndex(name, index)) return BlankRow(value, options.newLine);  // kept in the cache

  THistoryRecord rec;
  const bool newLayout = options.family >= kLayout52Family;
  const bool decoded = newLayout ? ParseRecord52(value, rec) : ParseRecord48(value, rec);
  // A slot equal to the family's empty record counts as undecoded, even when it parses.
  if (!decoded || value == EmptyRecord(options.family)) {
    dropFromCache = true;  // asked from the panel again next time
    return BlankRow(value, options.newLine);
  }

  const TSharedTexts& t = SharedTexts();
  QStringList row;
  switch (rec.Kind) {
    case rkByTime: row << Q(t.strstr36); break;
    case rkByShift: row << Q(t.strstr37); break;
    case rkByEvent: row << Q(t.strstr38); break;
    default: row << QString::number(rec.Kind); break;
  }
  row << Q(DateTimeToStr(UtcToLocal(rec.DateTime)));
  if (options.dms) {
    row << Q(FormatCoordinate(true, rec.LatitudeSign, rec.Latitude));
    row << Q(FormatCoordinate(false, rec.LongitudeSign, rec.Longitude));
  } else {
    row << Decimal(rec.LatitudeSign * rec.Latitude) << Decimal(rec.LongitudeSign * rec.Longitude);
  }
  row << Decimal(rec.Speed) << QString::number(rec.Analog1) << QString::number(rec.Analog2);
  // The 48 layout keeps the voltage column but leaves it empty.
  row << (newLayout ? QString::number(rec.Voltage) : QString());
  const int inputs = options.newLine ? 1 : 6;
  // Inputs are taken from index 1: six columns, or only input 1 for a new-line panel.
  for (int i = 1; i <= inputs; ++i) row << (rec.Inputs[static_cast<size_t>(i)] ? "ON" : "OFF");
  row << Q(rec.MainPower ? t.strstr39 : t.strstr40);
  row << QString::number(rec.KeyNumber);
  // The checksum is checked against the record's index as well as its text.
  row << Q(RecordChecksumOk(static_cast<uint16_t>(index), value) ? t.strstr41 : t.strstr42);
  row << QString::fromStdString(std::string(value));
  return row;
}
