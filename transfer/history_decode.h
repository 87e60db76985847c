#pragma once
// History records as Kortrans reads them: the fixed 54-character ring of the
// current panels, the checksum, and the two field layouts chosen by firmware.
// Pure functions; shared by the device session and the file loader.
#include <string>
#include <string_view>
#include <vector>

// Highest record number of the ring (65,504 records).
constexpr int kMaxRecordIndex = 65503;
inline int MaxRecordIndex() { return kMaxRecordIndex; }

// One record line: record number as 4 hex digits, ">" and the record text.
struct TRecordLine {
  std::string Name;
  std::string Value;
};
using TRecordList = std::vector<TRecordLine>;

// Length of a record text, checksum included.
constexpr std::size_t kRecordTextLength = 54;

// The text of a slot that was never written: 54 x "F".
const std::string& EmptyRecordText();

// A record number as it travels: 4 upper-case hex digits ("0102").
std::string RecordNumberText(int n);

// Record number from its 4-digit name; false when it is not hexadecimal.
bool ParseRecordNumber(std::string_view name, int& n);

// Firmware majors the decoders know: 502 (layout B) and 503 (layout A).
bool KnownFirmware(int major);

// True when the record number's two bytes plus every byte of the text (pairs of
// hex digits, a trailing odd character ignored) add up to 0 modulo 256.
bool CheckRecordSum(int n, std::string_view text);

// Fields of one record as they go into the database.
struct TDecodedRecord {
  double Lat = 0, Lon = 0;   // ddmm.mmmmm (degrees x 100 plus minutes)
  double SPD = 0;            // km/h
  double RecDate = 0;        // UTC date-time as a day count (0 = unreadable)
  int AN1 = 0, AN2 = 0, CAR_POWER = 0;
  int InputsByte = 0;        // raw inputs byte
  int TypeByte = 0;          // raw type byte
};

// Layout B (firmware 502): coordinates are signed 32-bit numbers.
bool DecodeRecordB(std::string_view text, TDecodedRecord& out);
// Layout A (firmware 503): coordinates never negative; with a minor below 70 the
// inputs byte sits at 45-46 and the voltage at 47-50.
bool DecodeRecordA(std::string_view text, int minor, TDecodedRecord& out);

// One row of table `records`, ready for TMyDB.
struct TRecordRow {
  int Rid = 0;
  int RecType = 0;           // 2 by time, 1 by shift/event, -1 empty, -2 bad sum, -3 other
  bool Short = false;        // empty slot or bad checksum: only the short column set
  double Lat = 0, Lon = 0, SPD = 0;
  double RecDate = 0;        // UTC day count, 0 = zero date
  int AN1 = 0, AN2 = 0, CAR_POWER = 0;
  int D1 = 1, D2 = 1, D3 = 1, D4 = 1, D5 = 1, D6 = 1;  // 2 on, 1 off
  int Power = 1;             // 2 or 1
};

// The row for record n with the given text, decoded with the layout of the
// firmware (major must be KnownFirmware): empty slot -> rec_type -1, failed
// checksum -> -2, an undecodable record -> zeros, type byte 1 -> 2, 2/3 -> 1,
// anything else -> -3.
TRecordRow MakeRecordRow(int major, int minor, int n, std::string_view text);

// Major and minor from a 10-character version text ("07.502.146"): the three
// characters after the first "." and the last three, both decimal.
bool ParseFirmwareVersion(std::string_view version, int& major, int& minor);
