/*
 * Builds the GPS module's settings packets and checks its settings reply. SettingsRequest and
 * SettingsWrite both go through Build, which lays out the header, a 16-bit id and a 16-bit value
 * (most significant byte first), then the words, then a zeroed checksum slot that Checksum fills.
 * DecodeSettingsReply checks the size, header, id bytes and checksum in that order. Only then does
 * it read five words, least significant byte first, from offsets 8 to 24.
 */
#include "config/session/gps_packets.h"

#include <algorithm>

#include "link/helpers.h"

namespace GpsPacket {

namespace {

// The reply check compares the first four bytes with this; the request and the write start with
// it.
constexpr uint8_t kHeader[4] = {'P', 'S', 'G', 'G'};
constexpr uint8_t kSettingsWriteId = 0x43;

void StoreBe16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v >> 8);
  p[1] = static_cast<uint8_t>(v);
}

void StoreBe32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

void StoreLe32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

uint32_t LoadLe32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

// Header, id and the 16-bit value after it, then the words; the checksum last.
std::string Build(uint8_t Id, uint16_t Value, const std::vector<uint32_t>& BigEndianWords) {
  // 8 header bytes, 4 per word and 4 for the checksum: one word makes the 16-byte request, five
  // make the 32-byte write.
  std::vector<uint8_t> p(8 + 4 * BigEndianWords.size() + 4, 0);
  std::copy(std::begin(kHeader), std::end(kHeader), p.begin());
  // The id goes out as 00 then the id, so a request's bytes 4 and 5 are 00 83, while a reply is
  // checked for 83 then 00.
  StoreBe16(&p[4], Id);
  StoreBe16(&p[6], Value);
  for (size_t i = 0; i < BigEndianWords.size(); ++i) StoreBe32(&p[8 + 4 * i], BigEndianWords[i]);
  // The checksum is taken while its own four bytes are still zero, so they count as 0.
  StoreLe32(&p[p.size() - 4], Checksum(p.data(), p.size()));
  return std::string(p.begin(), p.end());
}

}  // namespace

uint32_t Checksum(const uint8_t* Packet, size_t Size) {
  // Fewer than four bytes leave no checksum field, and 0 is returned.
  return Size < 4 ? 0 : XorWords(Packet, static_cast<uint32_t>(Size - 4));
}

std::string SettingsRequest() { return Build(kSettingsReplyId, 1, {0x53}); }

std::string SettingsWrite(const TReceiverSettings& s) {
  // The GDOP mask goes out times 10, so 5 is sent as 50.
  return Build(kSettingsWriteId, 5,
               {s.gdopMask * 10, s.elevationMask, s.extrapolationTime, s.extrapolationOn ? 1u : 0u,
                s.dynamicFilter ? 1u : 0u});
}

bool DecodeSettingsReply(const std::vector<uint8_t>& r, TReceiverSettings& Settings) {
  if (r.size() != static_cast<size_t>(kSettingsReplySize)) return false;
  if (!std::equal(std::begin(kHeader), std::end(kHeader), r.begin()) || r[4] != kSettingsReplyId || r[5] != 0)
    return false;
  // The reply's checksum sits in bytes 28 to 31.
  if (Checksum(r.data(), r.size()) != LoadLe32(&r[28])) return false;
  // Integer division drops the rest, so a stored 55 reads back as 5.
  Settings.gdopMask = LoadLe32(&r[8]) / 10;
  Settings.elevationMask = LoadLe32(&r[12]);
  Settings.extrapolationTime = LoadLe32(&r[16]);
  Settings.extrapolationOn = LoadLe32(&r[20]) == 1;
  Settings.dynamicFilter = LoadLe32(&r[24]) == 1;
  return true;
}

}  // namespace GpsPacket
