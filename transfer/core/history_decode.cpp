/*
 * Turns one record's text into its table row: the empty-slot text is tested first, then the
 * checksum, then the firmware's decoding, each failure marked by its own negative record type.
 */
#include "transfer/core/history_decode.h"

const std::string& EmptyRecordText() {
  static const std::string empty = EmptyRecord(kLayout52Family);
  return empty;
}

TRecordRow MakeRecordRow(int major, int minor, int n, std::string_view text) {
  if (text == EmptyRecordText()) return {.Rid = n, .RecType = -1};
  if (!CheckRecordSum(n, text)) return {.Rid = n, .RecType = -2};
  TRecordRow row{.Rid = n};
  // An undecodable record keeps zeros and every flag off (1).
  if (!kortrans::DecodeRecord(major, minor, text, row)) row = {.Rid = n, .RecType = -3};
  return row;
}
