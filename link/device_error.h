#pragma once
// Failure of the serial line: a message text and an error code. Shared by
// both programs (the history transfer program raises it from its port listing).
#include <cstdint>
#include <stdexcept>
#include <string>

// Message texts of the serial line errors, by code.
inline constexpr const char* SDeviceNotOpened = "Device not opened.";                              // 1
inline constexpr const char* SDeviceAlreadyOpened = "Device is allready opened.";                  // 2
inline constexpr const char* SUpdateDCBError = "Unable to update device control block.";           // 3
inline constexpr const char* SDeviceLockedSend = "Device locked. Cannot perform send operations."; // 4
inline constexpr const char* SDeviceLockedRead = "Device locked. Cannot perform read operations."; // 5
inline constexpr const char* SUpdateBuffersError = "Unable to update IO buffers.";                 // 6
inline constexpr const char* SUpdateTimeoutsError = "Unable to update Timeouts.";                  // 7
inline constexpr const char* SReadError = "Unable to read from port.";                             // 10
inline constexpr const char* SWriteError = "Unable to write to port.";                             // 11
inline constexpr const char* SEnumPortsError = "EnumPorts failed.";                                // 12
inline constexpr const char* SCannotOpenDevice = "Cannot open device %s";                          // 65535

class EDeviceError : public std::runtime_error {
 public:
  EDeviceError(const std::string& msg, int32_t code) : std::runtime_error(msg), FErrorCode(code) {}
  int32_t ErrorCode() const { return FErrorCode; }

 private:
  int32_t FErrorCode;
};

// Raises EDeviceError(msg, code).
[[noreturn]] void RaiseDeviceError(const std::string& msg, int32_t code);
// Raises EDeviceError with "<msg> (errno <n>: <system text>)" for the current
// errno (read once, at the call).
[[noreturn]] void RaiseDeviceErrorErrno(const std::string& msg, int32_t code);
// The same text for a given error number.
std::string DeviceErrorErrnoText(const std::string& msg, int err);
// "Cannot open device <name>".
std::string CannotOpenDeviceText(const std::string& deviceName);
