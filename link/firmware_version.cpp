/*
 * Cuts a panel's version text into major and minor digit texts and converts them in two ways.
 * ParseFirmwareNumbers throws on text that is not a number, while kortrans::ParseFirmwareVersion
 * returns false instead. Both cut the same way, so "07.502.146" gives the major "502" and the
 * minor "146".
 */
#include "link/firmware_version.h"

#include <cstdint>
#include <stdexcept>
#include <string>

#include "link/dev_korvant_codec.h"

std::string_view FirmwareMajorText(std::string_view version) {
  const size_t dot = version.find('.');
  return dot == std::string_view::npos ? version.substr(0, 3) : version.substr(dot + 1, 3);
}

std::string_view FirmwareMinorText(std::string_view version) {
  return version.size() >= 3 ? version.substr(version.size() - 3) : version;
}

namespace {

int SignedDecimalOrThrow(std::string_view text) {
  int32_t v = 0;
  if (!korcodec::ParseDec(text, v))
    throw std::invalid_argument("'" + std::string(text) + "' is not a valid integer value");
  return v;
}

// The digit check runs before ParseDec, so a sign or blank is refused here even where ParseDec
// would take it.
bool DecimalDigits(std::string_view text, int& value) {
  int32_t v = 0;
  if (text.find_first_not_of("0123456789") != std::string_view::npos ||
      !korcodec::ParseDec(text, v))
    return false;
  value = v;
  return true;
}

}  // namespace

TFirmwareNumbers ParseFirmwareNumbers(std::string_view version) {
  TFirmwareNumbers n;
  n.major = SignedDecimalOrThrow(FirmwareMajorText(version));
  n.minor = SignedDecimalOrThrow(FirmwareMinorText(version));
  return n;
}

namespace kortrans {

bool ParseFirmwareVersion(std::string_view version, int& major, int& minor) {
  // Both results go into locals first, so Major and Minor change only when both texts convert.
  int ma, mi;
  if (!DecimalDigits(FirmwareMajorText(version), ma) ||
      !DecimalDigits(FirmwareMinorText(version), mi))
    return false;
  major = ma;
  minor = mi;
  return true;
}

}  // namespace kortrans
