#pragma once
// Panel history records, for both programs: the ring's ends, the empty slot,
// the record line form "IIII>record", record numbers, the checksum test and the
// fields of the two record layouts.
//
// Layout 48 (50 hex characters with the checksum) is used by the protocol
// families below 130, layout 52 (54 characters, with the on-board voltage) by
// 130 and above. Kortuner reads a record into THistoryRecord (ParseRecord48,
// ParseRecord52). Kortrans reads the same 54 characters its own way, and the
// values it stores in the database follow that reading: it is kept below in
// namespace kortrans (DecodeRecordA, DecodeRecordB). These routines keep no
// state.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/datetime.h"

// ---- The ring and the record line ----

// Protocol families from this one on keep layout 52 records.
constexpr uint16_t kLayout52Family = 130;

// Highest record index of the ring: 65503 for family 130 and above, else 65519.
constexpr int MaxRecordIndex(uint16_t family) {
  return family >= kLayout52Family ? 65503 : 65519;
}
// Record text length with the checksum: 54 or 50.
constexpr int RecordTextLength(uint16_t family) { return family >= kLayout52Family ? 54 : 50; }
// Text of a never-written slot: 54 "F" for family 130 and above, else 50.
std::string EmptyRecord(uint16_t family);

// Record line helpers: the name is the text before the first ">" (empty when
// the line has none), the value the text after it.
bool RecordLineHasName(std::string_view line);
std::string_view RecordLineName(std::string_view line);
std::string_view RecordLineValue(std::string_view line);
// Four upper-case hex digits of a record index, as used in lines and commands.
std::string RecordIndexText(uint32_t index);
// A record number read as a hex number: one to eight digits of either case, at
// most 7FFFFFFF. False, and N unchanged, for anything else.
bool ParseRecordNumber(std::string_view name, int& n);
// A record index of the ring: one to four hex digits of either case.
bool ParseRecordIndex(std::string_view text, int& index);

// ---- Checksum ----

// True when the index's two bytes plus every complete hex byte pair of the
// record (checksum included) add up to 0 modulo 256; a non-hex pair gives False.
bool RecordChecksumOk(uint16_t index, std::string_view record);

// ---- Kortuner's reading ----

// Why a record was written (the record's last digit before the checksum).
enum THistoryRecordKind : int32_t {
  rkByTime = 1,   // point written at the time interval ("+timefix")
  rkByShift = 2,  // point written because the position moved ("+latit", "+longit")
  rkByEvent = 3,  // record written for an event
};

// One decoded panel event. Fields a failed decoding did not reach keep what
// they held before the call.
struct THistoryRecord {
  double Latitude = 0;        // ddmm.mmmmm: degrees * 100 plus minutes
  int32_t LatitudeSign = 1;   // -1 south
  double Longitude = 0;       // same form
  int32_t LongitudeSign = 1;  // -1 west
  TDateTime DateTime = 0;     // UTC as the panel keeps it; 0 when unreadable
  double Speed = 0;           // km/h
  int32_t Analog1 = 0;        // raw analog input values
  int32_t Analog2 = 0;
  int32_t Voltage = 0;        // raw on-board voltage; layout 52 only
  std::array<bool, 7> Inputs{};  // Inputs[1..6]: input triggered; [0] unused
  bool MainPower = false;     // True on the main supply, False on reserve
  int32_t KeyNumber = 0;      // key digit 0..15
  int32_t Kind = 0;           // THistoryRecordKind, or any other digit as read
};

// Decoders of the record text (the part after ">"). Bit 31 of a coordinate is
// its sign; a key digit and a kind digit end the record. The result is False
// when a field of the second stage (speed onwards) is no hex number or the text
// is too short for it; an unreadable position, date or time only sets DateTime
// to 0.
bool ParseRecord48(std::string_view record, THistoryRecord& rec);
bool ParseRecord52(std::string_view record, THistoryRecord& rec);

// ---- Kortrans's reading ----

// Kortrans knows only the 54-character records, in two layouts chosen by the
// firmware major. Where it differs from Kortuner's reading: layout B takes a
// coordinate as a two's-complement number, layout A drops its sign; positions
// 51-52 are one type byte; layout A below minor 70 keeps the inputs byte at
// 45-46 and the voltage at 47-50; the power flag of layout A has the opposite
// sense. The monitoring servers read the values so stored: keep them as they
// are.
namespace kortrans {

// One row of table `records` (its object aside, which the caller keeps): the
// record's number and kind and the fields the decoders read, in the values the
// table holds. transfer/core/record_columns.h says which column each field fills.
struct TRecordRow {
  int Rid = 0;               // record number in the ring
  int RecType = 0;           // 2 by time, 1 by shift/event, -1 empty, -2 bad sum, -3 other
  double Lat = 0, Lon = 0;   // ddmm.mmmmm (degrees x 100 plus minutes)
  double SPD = 0;            // km/h
  double RecDate = 0;        // UTC date-time as a day count (0 = unreadable)
  int AN1 = 0, AN2 = 0, CAR_POWER = 0;
  int D1 = 1, D2 = 1, D3 = 1, D4 = 1, D5 = 1, D6 = 1;  // 2 on, 1 off (inputs as Kortuner reads them)
  int Power = 1;             // 2 when bit 6 is clear in layout B, set in layout A; else 1

  // An empty slot or a bad checksum: only the columns such a row has are written.
  bool Short() const { return RecType == -1 || RecType == -2; }
};

// Firmware majors the decoders know: 502 (layout B) and 503 (layout A).
bool KnownFirmware(int major);

// The decoders fill the fields a record text holds (not Rid); RecType comes
// from the type byte (positions 51-52): 1 gives 2, 2 and 3 give 1, any other -3.
// Layout B (firmware 502): coordinates are signed 32-bit numbers.
bool DecodeRecordB(std::string_view text, TRecordRow& out);
// Layout A (firmware 503): coordinates never negative; with a minor below 70 the
// inputs byte sits at 45-46 and the voltage at 47-50.
bool DecodeRecordA(std::string_view text, int minor, TRecordRow& out);
// The layout of the firmware: B for major 502, A for any other (callers refuse
// majors that are not KnownFirmware first). False when a field other than the
// date and time does not convert; an impossible date or time gives RecDate 0.
bool DecodeRecord(int major, int minor, std::string_view text, TRecordRow& out);

}  // namespace kortrans
