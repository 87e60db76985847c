#pragma once
// The columns of table `records` that Kortrans writes, in the order its insert
// names them, each with the row field it takes and how its value is bound
// (kColumns in transfer/core/record_columns.cpp). The insert's text, its
// placeholders and its bound values are all made from that one table: a new
// column is a line there, its field in kortrans::TRecordRow with the decoding
// that fills it (link/history_record.*), and the column in
// db/kortrans_schema.sql.
//
// Every row begins with its object, id_obj, which the caller keeps beside the
// row. A short row (an empty slot or a bad checksum) names only the columns
// marked for it, so the table's own defaults fill the rest.
#include <cstddef>
#include <span>
#include <string>

#include "transfer/core/history_decode.h"

// How a column's value goes to the server: an integer, a double, or a day
// count sent as a date-time.
enum class TColumnType { Integer, Real, DateTime };

struct TRecordColumn {
  const char* Name;
  TColumnType Type;
  int TRecordRow::*IntField;      // Integer
  double TRecordRow::*RealField;  // Real and DateTime
  bool InShortRow;                // written for a short row too

  // Whether a row of that kind writes the column.
  bool WrittenFor(bool shortRow) const { return !shortRow || InShortRow; }
};

// The object's column, ahead of every row's own.
constexpr const char* kObjectColumn = "id_obj";

// The row's own columns, in the insert's order.
std::span<const TRecordColumn> RecordColumns();

// "insert into records (id_obj, lat, ...) values " for full or for short rows.
const std::string& RecordInsertHead(bool shortRow);
// "(?,?,...)": one row's placeholders, id_obj's included.
const std::string& RecordPlaceholders(bool shortRow);
// The values one row binds, id_obj included.
std::size_t RecordValueCount(bool shortRow);
