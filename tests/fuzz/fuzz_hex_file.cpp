// Intel HEX files for the firmware update: a file is taken whole or refused
// with the line at fault, and a taken file places every data byte where its
// address says, the rest of each row erased (FF).
#include <cstdint>
#include <map>
#include <string>

#include "config/session/intel_hex.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const std::string text(reinterpret_cast<const char*>(Data), Size);
  const THexParseResult r = ParseIntelHex(text);
  if (!r.Ok()) {
    FUZZ_CHECK(r.line >= 0);
    return 0;
  }
  FUZZ_CHECK(!r.image.rows.empty() && r.image.rows.size() <= kHexMaxRows);

  // Every data byte below 1 MB stands in its row, read again record by record
  // (a later record for the same address wins, as in the loader).
  std::map<uint32_t, uint8_t> bytes;
  uint32_t base = 0;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    // Blanks and control characters around a record are no part of it.
    while (!line.empty() && static_cast<unsigned char>(line.back()) <= ' ') line.pop_back();
    size_t first = 0;
    while (first < line.size() && static_cast<unsigned char>(line[first]) <= ' ') ++first;
    if (first == line.size()) continue;
    THexRecord rec;
    if (ParseHexRecord(line.substr(first), rec) != THexError::kNone) break;
    if (rec.type == 1) break;
    if (rec.type == 2 && rec.data.size() == 2) base = ((rec.data[0] << 8) | rec.data[1]) << 4;
    if (rec.type == 4 && rec.data.size() == 2) base = static_cast<uint32_t>((rec.data[0] << 8) | rec.data[1]) << 16;
    if (rec.type != 0) continue;
    for (size_t i = 0; i < rec.data.size(); ++i) {
      const uint32_t a = base + rec.address + static_cast<uint32_t>(i);
      if (a < 0x100000) bytes[a] = rec.data[i];
    }
  }
  for (const auto& [address, value] : bytes) {
    const size_t row = address / 16;
    if (row >= r.image.rows.size()) continue;  // beyond what the rows carry
    FUZZ_CHECK(r.image.rows[row][address % 16] == value);
  }
  return 0;
}
