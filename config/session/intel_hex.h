#pragma once
// Intel HEX text as the panel's boot loader takes it: a flash image of 16-byte
// rows from address 0. Pure functions over text, no Qt and no files, so that
// every check can be run on any input.
//
// A file is checked whole before anything is sent: each record's syntax and
// checksum, its type (data, end of file, extended segment address, extended
// linear address), and that the data, placed by address, fill the rows from
// row 0 to the last without a row missing. Bytes of a row that the file leaves
// out are FF, the value of erased flash. Data at 1 MB and above (a PIC's
// configuration words, its EEPROM image) lie beyond what the boot loader's
// four-digit row numbers reach and are not part of the image.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

using THexRow = std::array<uint8_t, 16>;

enum class THexError {
  kNone,
  kSyntax,      // not ":" + hex pairs, or a byte count that does not match the line
  kChecksum,    // the record's checksum is wrong
  kRecordType,  // a record type other than 00, 01, 02 and 04
  kGap,         // a 16-byte row without any data before a later row that has data
  kNoData,      // no data below 1 MB
  kNoEnd,       // the end-of-file record is missing (a cut-off file)
};

// One record line: ":" LL AAAA TT data CC.
struct THexRecord {
  uint16_t address = 0;
  uint8_t type = 0;
  std::vector<uint8_t> data;
};

// Reads one record (line end and surrounding blanks already removed).
// kNone with the record, or kSyntax / kChecksum.
THexError ParseHexRecord(std::string_view line, THexRecord& record);

struct THexImage {
  std::vector<THexRow> rows;  // row n holds the bytes at n * 16 .. n * 16 + 15
};

struct THexParseResult {
  THexError error = THexError::kNone;
  int line = 0;  // 1-based line of the file the error is about
  THexImage image;
  bool Ok() const { return error == THexError::kNone; }
};

// The whole file's text. Blank lines are skipped; lines after the end-of-file
// record are not read.
THexParseResult ParseIntelHex(std::string_view text);

// The rows the boot loader can number: four hex digits.
inline constexpr size_t kHexMaxRows = 0x10000;
