#pragma once
// Firmware major and minor numbers of a panel's version text, for both
// programs: Kortuner reads them from the whole "+v" value ("REV 07.502.146"),
// Kortrans from the ten characters after "REV " ("07.502.146").
#include <string_view>

// The oldest firmware major Kortuner works with: the command set takes a
// version text from "REV 07.500" on, and the connect's shell check
// (config/session/firmware_condition.h) starts there too.
inline constexpr int kOldestFirmwareMajor = 500;

// The major is the three characters after the first "." (the first three when
// there is none), the minor the last three (the whole text when shorter).
std::string_view FirmwareMajorText(std::string_view version);
std::string_view FirmwareMinorText(std::string_view version);

struct TFirmwareNumbers {
  int major = 0;
  int minor = 0;
};

// Kortuner's reading: each text an optionally signed decimal number, as its
// integer conversion takes it. Throws std::invalid_argument ("'5x2' is not a
// valid integer value", shown in the memo by the connect) otherwise.
TFirmwareNumbers ParseFirmwareNumbers(std::string_view version);

namespace kortrans {

// Kortrans's reading: each text decimal digits only. False, with Major and
// Minor unchanged, otherwise.
bool ParseFirmwareVersion(std::string_view version, int& major, int& minor);

}  // namespace kortrans
