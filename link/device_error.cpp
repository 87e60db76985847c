#include "link/device_error.h"

#include <cerrno>
#include <cstring>

void RaiseDeviceError(const std::string& msg, int32_t code) { throw EDeviceError(msg, code); }

namespace {
// strerror_r comes in two forms: the XSI one fills the buffer and returns 0,
// the GNU one returns the text (which may not be the buffer).
[[maybe_unused]] const char* ErrorText(int result, const char* buf) { return result == 0 ? buf : "Unknown error"; }
[[maybe_unused]] const char* ErrorText(const char* result, const char*) { return result; }
}  // namespace

std::string DeviceErrorErrnoText(const std::string& msg, int err) {
  char buf[256] = {};
  const char* text = ErrorText(strerror_r(err, buf, sizeof buf), buf);
  return msg + " (errno " + std::to_string(err) + ": " + text + ")";
}

void RaiseDeviceErrorErrno(const std::string& msg, int32_t code) {
  const int err = errno;
  throw EDeviceError(DeviceErrorErrnoText(msg, err), code);
}

std::string CannotOpenDeviceText(const std::string& deviceName) {
  return std::string("Cannot open device ") + deviceName;
}
