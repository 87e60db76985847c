#include "transfer/core/history_decode.h"

const std::string& EmptyRecordText() {
  static const std::string empty = EmptyRecord(kLayout52Family);
  return empty;
}

TRecordRow MakeRecordRow(int major, int minor, int n, std::string_view text) {
  TRecordRow row;
  row.Rid = n;
  if (text == EmptyRecordText()) {
    row.Short = true;
    row.RecType = -1;
    return row;
  }
  if (!CheckRecordSum(n, text)) {
    row.Short = true;
    row.RecType = -2;
    return row;
  }
  TDecodedRecord rec;
  if (!kortrans::DecodeRecord(major, minor, text, rec)) rec = TDecodedRecord();
  switch (rec.TypeByte) {
    case 1: row.RecType = 2; break;
    case 2:
    case 3: row.RecType = 1; break;
    default: row.RecType = -3; break;
  }
  row.Lat = rec.Lat;
  row.Lon = rec.Lon;
  row.SPD = rec.SPD;
  row.RecDate = rec.RecDate;
  row.AN1 = rec.AN1;
  row.AN2 = rec.AN2;
  row.CAR_POWER = rec.CAR_POWER;
  // An undecodable record keeps every flag off (1).
  auto on = [](bool cond) { return cond ? 2 : 1; };
  row.D1 = on(rec.Inputs[1]);
  row.D2 = on(rec.Inputs[2]);
  row.D3 = on(rec.Inputs[3]);
  row.D4 = on(rec.Inputs[4]);
  row.D5 = on(rec.Inputs[5]);
  row.D6 = on(rec.Inputs[6]);
  row.Power = on(rec.Power);
  return row;
}
