/*
 * Holds the one table of written columns, kColumns, and builds the insert text for full and for
 * short rows from it. MakeInsertText walks the table once per row kind, putting id_obj first and
 * then each column that kind writes, so the head, the placeholders and the value count stay in
 * step. InsertText builds both forms on first use, and the accessors return references to them.
 */
#include "transfer/core/record_columns.h"

namespace {

// This flag marks the first six columns, which short rows write as well.
constexpr bool kShortRowToo = true;

// Each helper fills only the member pointer that matches the type and leaves the other null.
constexpr TRecordColumn Integer(const char* name, int TRecordRow::*field, bool inShortRow = false) {
  return {name, TColumnType::Integer, field, nullptr, inShortRow};
}
constexpr TRecordColumn Real(const char* name, double TRecordRow::*field, bool inShortRow = false) {
  return {name, TColumnType::Real, nullptr, field, inShortRow};
}
constexpr TRecordColumn DateTime(const char* name, double TRecordRow::*field, bool inShortRow = false) {
  return {name, TColumnType::DateTime, nullptr, field, inShortRow};
}

// The order here is the order of the insert's column names and of its bound values.
constexpr TRecordColumn kColumns[] = {
    Real("lat", &TRecordRow::Lat, kShortRowToo),
    Real("lon", &TRecordRow::Lon, kShortRowToo),
    Integer("rid", &TRecordRow::Rid, kShortRowToo),
    Real("SPD", &TRecordRow::SPD, kShortRowToo),
    Integer("rec_type", &TRecordRow::RecType, kShortRowToo),
    DateTime("rec_date", &TRecordRow::RecDate, kShortRowToo),
    Integer("AN1", &TRecordRow::AN1),
    Integer("AN2", &TRecordRow::AN2),
    Integer("CAR_POWER", &TRecordRow::CAR_POWER),
    Integer("D1", &TRecordRow::D1),
    Integer("D2", &TRecordRow::D2),
    Integer("D3", &TRecordRow::D3),
    Integer("D4", &TRecordRow::D4),
    Integer("D5", &TRecordRow::D5),
    Integer("D6", &TRecordRow::D6),
    Integer("power", &TRecordRow::Power),
};

struct TInsertText {
  std::string head, placeholders;
  // values starts at 1 for id_obj.
  std::size_t values = 1;
};

// Example: for short rows the head names id_obj, lat, lon, rid, SPD, rec_type and rec_date, the
// placeholders are "(?,?,?,?,?,?,?)" and values is 7. For full rows values is 17.
TInsertText MakeInsertText(bool shortRow) {
  TInsertText t;
  t.head = std::string("insert into records (") + kObjectColumn;
  t.placeholders = "(?";
  for (const TRecordColumn& c : kColumns) {
    if (!c.WrittenFor(shortRow)) continue;
    t.head += ", ";
    t.head += c.Name;
    t.placeholders += ",?";
    ++t.values;
  }
  t.head += ") values ";
  t.placeholders += ')';
  return t;
}

const TInsertText& InsertText(bool shortRow) {
  // Function-local statics are built once, on the first call, and the language makes that
  // initialisation thread-safe.
  static const TInsertText full = MakeInsertText(false), shortRows = MakeInsertText(true);
  return shortRow ? shortRows : full;
}

}  // namespace

std::span<const TRecordColumn> RecordColumns() { return kColumns; }

const std::string& RecordInsertHead(bool shortRow) { return InsertText(shortRow).head; }

const std::string& RecordPlaceholders(bool shortRow) { return InsertText(shortRow).placeholders; }

std::size_t RecordValueCount(bool shortRow) { return InsertText(shortRow).values; }
