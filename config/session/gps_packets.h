#pragma once
// The binary packets of the GPS receiver module, which the panel relays while
// GPS access is on. Every packet begins with "PSGG" and ends with a checksum:
// the XOR of the packet's 32-bit words (each least significant byte first),
// taken with the checksum field counted as 0, stored least significant byte
// first in the last four bytes.
//
// The settings reply carries its fields least significant byte first; the
// settings write carries them most significant byte first. The two directions
// differ in this.
#include <cstdint>
#include <string>
#include <vector>

namespace GpsPacket {

inline constexpr uint8_t kSettingsReplyId = 0x83;  // the settings request's id, and its reply's
inline constexpr int kSettingsReplySize = 32;
inline constexpr int kSettingsRequestSize = 16;
inline constexpr int kSettingsWriteSize = 32;

// The receiver's parameters as the page shows them.
struct TReceiverSettings {
  uint32_t gdopMask = 5;           // GDOP mask (the packets carry it times 10)
  uint32_t elevationMask = 5;      // degrees
  uint32_t extrapolationTime = 5;  // seconds
  bool extrapolationOn = false;
  bool dynamicFilter = false;
};

// The settings request, always the same 16 bytes:
// 50 53 47 47 00 83 00 01 00 00 00 53 50 D0 47 15.
std::string SettingsRequest();

// The settings write packet (32 bytes) for the given parameters.
std::string SettingsWrite(const TReceiverSettings& Settings);

// The checksum over all but the last four bytes of a packet.
uint32_t Checksum(const uint8_t* Packet, size_t Size);

// A settings reply as WaitPacket hands it over: true when it is 32 bytes
// headed "PSGG", 0x83, 0 and its checksum holds; then Settings is filled.
// Otherwise false and Settings is left as it was.
bool DecodeSettingsReply(const std::vector<uint8_t>& Reply, TReceiverSettings& Settings);

}  // namespace GpsPacket
