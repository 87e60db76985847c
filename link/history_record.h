#pragma once
// Panel history records: the ring's ends, the empty slot, the record line form
// "IIII>record", the checksum test and the two record layouts.
//
// Layout 48 (50 hex characters with the checksum) is used by the protocol
// families below 130, layout 52 (54 characters, with the on-board voltage) by
// 130 and above. These routines keep no state and are shared by both programs.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/datetime.h"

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

// Highest record index of the ring: 65503 for family 130 and above, else 65519.
int MaxRecordIndex(uint16_t family);
// Text of a never-written slot: 54 "F" for family 130 and above, else 50.
std::string EmptyRecord(uint16_t family);
// Record text length with the checksum: 54 or 50.
int RecordTextLength(uint16_t family);

// True when the index's two bytes plus every complete hex byte pair of the
// record (checksum included) add up to 0 modulo 256; a non-hex pair gives False.
bool RecordChecksumOk(uint16_t index, std::string_view record);

// Decoders of the record text (the part after ">"). The result is False when a
// field of the second stage (speed onwards) is no hex number or the text is too
// short for it; an unreadable position, date or time only sets DateTime to 0.
bool ParseRecord48(std::string_view record, THistoryRecord& rec);
bool ParseRecord52(std::string_view record, THistoryRecord& rec);

// Record line helpers: the name is the text before the first ">" (empty when
// the line has none), the value the text after it.
bool RecordLineHasName(std::string_view line);
std::string_view RecordLineName(std::string_view line);
std::string_view RecordLineValue(std::string_view line);
// Four upper-case hex digits of a record index, as used in lines and commands.
std::string RecordIndexText(uint32_t index);
