#pragma once
// History records as Kortrans stores them: the fixed ring of the current
// panels' 54-character records, its record lines, and the row of table
// `records` that a record becomes. The record format, the row type and
// Kortrans's own reading of the fields live with Kortuner's in
// link/history_record.h; the firmware numbers that choose the layout in
// link/firmware_version.h; the row's columns in transfer/core/record_columns.h.
#include <string>
#include <string_view>
#include <vector>

#include "link/firmware_version.h"
#include "link/history_record.h"

// Kortrans reads records and version numbers its own way.
using kortrans::DecodeRecordA;
using kortrans::DecodeRecordB;
using kortrans::KnownFirmware;
using kortrans::ParseFirmwareVersion;
using kortrans::TRecordRow;

// Highest record number of the ring (65,504 records).
constexpr int kMaxRecordIndex = MaxRecordIndex(kLayout52Family);
inline int MaxRecordIndex() { return kMaxRecordIndex; }

// Length of a record text, checksum included.
constexpr std::size_t kRecordTextLength = RecordTextLength(kLayout52Family);

// The text of a slot that was never written: 54 x "F".
const std::string& EmptyRecordText();

// A record number as it travels: 4 upper-case hex digits ("0102").
inline std::string RecordNumberText(int n) { return RecordIndexText(static_cast<uint32_t>(n)); }

// The record checksum test, under Kortrans's name for it (N taken as 16 bits).
inline bool CheckRecordSum(int n, std::string_view text) {
  return RecordChecksumOk(static_cast<uint16_t>(n), text);
}

// One record line: record number as 4 hex digits, ">" and the record text.
struct TRecordLine {
  std::string Name;
  std::string Value;
};
using TRecordList = std::vector<TRecordLine>;

// The row for record n with the given text, decoded with the layout of the
// firmware (major must be KnownFirmware): empty slot -> rec_type -1, failed
// checksum -> -2, an undecodable record -> zeros, type byte 1 -> 2, 2/3 -> 1,
// anything else -> -3.
TRecordRow MakeRecordRow(int major, int minor, int n, std::string_view text);
