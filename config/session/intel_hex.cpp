/*
 * Reads Intel HEX text into 16-byte rows of an image. ParseIntelHex splits the text into trimmed
 * lines and lets ParseHexRecord check each line's syntax and checksum. It then applies data,
 * end-of-file and segment or linear base records, stopping at the first end record, so later lines
 * are never read. Rows are created as they are needed, filled with 0xFF, and remember the first
 * line that wrote into them. The check for untouched rows uses that line to name the error. Every
 * failure returns the error and its line with no rows.
 */
#include "config/session/intel_hex.h"

namespace {

// Gives -1 for anything that is not a hex digit, in either case.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Reads the digits at `at` and `at + 1`; ParseHexRecord calls it only on odd positions of an
// odd-length line, so both exist.
bool HexByte(std::string_view s, size_t at, uint8_t& value) {
  const int hi = HexDigit(s[at]);
  const int lo = HexDigit(s[at + 1]);
  if (hi < 0 || lo < 0) return false;
  value = static_cast<uint8_t>(hi * 16 + lo);
  return true;
}

// Strips spaces and control characters at both ends, which also removes a "\r" before the "\n".
std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
  return s;
}

}  // namespace

THexError ParseHexRecord(std::string_view line, THexRecord& record) {
  // ":" + count, two address bytes, type, data, checksum: at least 5 bytes.
  if (line.size() < 11 || line.front() != ':' || (line.size() - 1) % 2 != 0) return THexError::kSyntax;
  std::vector<uint8_t> bytes;
  bytes.reserve((line.size() - 1) / 2);
  for (size_t i = 1; i < line.size(); i += 2) {
    uint8_t b;
    if (!HexByte(line, i, b)) return THexError::kSyntax;
    bytes.push_back(b);
  }
  // The count byte must match the data: count, two address bytes, type and checksum add 5 bytes.
  if (bytes.size() != static_cast<size_t>(bytes[0]) + 5) return THexError::kSyntax;
  uint8_t sum = 0;
  for (uint8_t b : bytes) sum = static_cast<uint8_t>(sum + b);
  // All bytes, checksum included, must add to 0 mod 256: 00 00 00 01 FF sums to 0x100.
  if (sum != 0) return THexError::kChecksum;
  record.address = static_cast<uint16_t>(bytes[1] << 8 | bytes[2]);
  record.type = bytes[3];
  record.data.assign(bytes.begin() + 4, bytes.end() - 1);
  return THexError::kNone;
}

THexParseResult ParseIntelHex(std::string_view text) {
  THexParseResult result;
  // Clears any rows gathered so far, so a failed parse never hands back a partial image.
  auto fail = [&result](THexError error, int line) {
    result.error = error;
    result.line = line;
    result.image.rows.clear();
    return result;
  };

  constexpr uint32_t kLimit = kHexMaxRows * 16;  // 1 MB
  std::vector<THexRow> rows;
  std::vector<int> rowLine;  // the first line that put data into each row (0: none)
  uint32_t base = 0;
  bool ended = false;
  int lineNo = 0;
  int lastLine = 0;
  size_t pos = 0;
  while (pos < text.size() && !ended) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = Trimmed(text.substr(pos, end - pos));
    pos = end + 1;
    ++lineNo;
    if (line.empty()) continue;
    lastLine = lineNo;

    THexRecord record;
    const THexError error = ParseHexRecord(line, record);
    if (error != THexError::kNone) return fail(error, lineNo);
    switch (record.type) {
      case 0x00:
        for (size_t i = 0; i < record.data.size(); ++i) {
          // The offset wraps within its 64 KB segment before the base is added; bytes at or above
          // the limit are dropped without an error.
          const uint32_t at = base + ((record.address + i) & 0xFFFF);
          if (at >= kLimit) continue;
          const size_t row = at / 16;
          if (row >= rows.size()) {
            THexRow empty;
            // Rows that no record has written yet, including those skipped over, hold 0xFF.
            empty.fill(0xFF);
            rows.resize(row + 1, empty);
            rowLine.resize(row + 1, 0);
          }
          rows[row][at % 16] = record.data[i];
          if (rowLine[row] == 0) rowLine[row] = lineNo;
        }
        break;
      case 0x01:
        ended = true;
        break;
      case 0x02:
      case 0x04:
        if (record.data.size() != 2) return fail(THexError::kSyntax, lineNo);
        // Type 02 gives a segment times 16 and type 04 gives an upper 16 bits: 04 with 00 01 sets
        // the base to 0x10000.
        base = static_cast<uint32_t>(record.data[0] << 8 | record.data[1]) << (record.type == 0x02 ? 4 : 16);
        break;
      default:
        return fail(THexError::kRecordType, lineNo);
    }
  }
  if (!ended) return fail(THexError::kNoEnd, lastLine > 0 ? lastLine : 1);
  if (rows.empty()) return fail(THexError::kNoData, lineNo);
  // A missing row is named by the line that brings the first data after it.
  for (size_t row = 0; row < rows.size(); ++row) {
    if (rowLine[row] != 0) continue;
    size_t next = row;
    while (rowLine[next] == 0) ++next;  // the last row always has data
    return fail(THexError::kGap, rowLine[next]);
  }
  result.image.rows = std::move(rows);
  return result;
}
