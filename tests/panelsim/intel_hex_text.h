#pragma once
// Intel HEX record lines for tests and benchmarks that build firmware files
// and images: ":" + count + address + type + data + checksum, upper-case.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

inline std::string IntelHexRecord(unsigned address, const std::vector<uint8_t>& data, unsigned type = 0) {
  std::vector<uint8_t> bytes = {static_cast<uint8_t>(data.size()), static_cast<uint8_t>(address >> 8),
                                static_cast<uint8_t>(address), static_cast<uint8_t>(type)};
  bytes.insert(bytes.end(), data.begin(), data.end());
  uint8_t sum = 0;
  for (uint8_t b : bytes) sum = static_cast<uint8_t>(sum + b);
  bytes.push_back(static_cast<uint8_t>(-sum));
  std::string text = ":";
  char buf[4];
  for (uint8_t b : bytes) {
    std::snprintf(buf, sizeof buf, "%02X", b);
    text += buf;
  }
  return text;
}

// The end-of-file record.
inline const std::string kIntelHexEnd = ":00000001FF";
