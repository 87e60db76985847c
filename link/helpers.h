#pragma once
// Small stateless routines of both programs: digit texts for reading bit flags out of
// panel replies, the program folder, a wait with a progress bar, durations as text,
// byte-buffer conversions and checks for the GPS receiver's binary packets, byte-order
// swaps, and the conversion of a panel time stamp from UTC to local time.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/datetime.h"

// Eight "0"/"1" characters of the low byte of B, most significant bit first.
std::string ByteToBinStr(int B);

// "A" -> "1010": the four-digit binary text of a hexadecimal digit. Only the upper-case
// digits 0-9 and A-F are known (compared whole and case-sensitively); anything else
// (a lower-case letter, a text of another length, an empty text) gives "0".
std::string HexToBin(std::string_view Digit);

// "1010" -> "A": the hexadecimal digit of a four-digit binary text; "0" for anything else.
std::string BinToHex(std::string_view Bin);

// The folder of the running program file, with its trailing separator.
std::string AppDir();

// Waits TotalMs milliseconds, calling StepBar (advance the progress bar by one) each time
// at least StepMs milliseconds have passed since the last step, and ProcessMessages
// (let the window handle its pending events; may be empty) about every millisecond.
// Runs on the GUI thread.
void WaitWithProgress(uint32_t TotalMs, const std::function<void()>& StepBar, int32_t StepMs,
                      const std::function<void()>& ProcessMessages = {});

// A duration as "<n> <unit> " parts in the active language, e.g. "1 hour 0 min 1 sec "
// (the text ends with a blank). Leading zero parts are left out, later ones kept; zero
// seconds give "0 sec ".
std::string SecondsToText(uint32_t Seconds);

// XOR of the ByteCount div 4 little-endian 32-bit words of Buf (0 below 4 bytes); the
// last one to three bytes of a ByteCount that is no multiple of 4 are left out.
uint32_t XorWords(const void* Buf, uint32_t ByteCount);

// A string holding exactly the given bytes (any byte, 0 included).
std::string BytesToString(const std::vector<uint8_t>& Bytes);
std::string BufToString(const void* Buf, std::size_t Count);

// Every byte of S as two upper-case hexadecimal digits, no separators ("P\n" -> "500A").
std::string StrToHex(std::string_view S);

// Byte-order reversal (the receiver's packets carry big-endian fields). Read the result
// of Swap32 as int32_t where a signed field is meant.
uint16_t Swap16(uint16_t W);
uint32_t Swap32(uint32_t V);

// A copy of the first Count bytes of Buf.
std::vector<uint8_t> BufToBytes(const void* Buf, std::size_t Count);
// The ByteCount div 4 little-endian 32-bit words of Buf.
std::vector<uint32_t> BufToWords(const void* Buf, uint32_t ByteCount);

// A panel time stamp (UTC) as local time, with the zone offset in force at that moment
// (daylight saving included). Comes back unchanged when the zone cannot be determined.
TDateTime UtcToLocal(TDateTime T);
