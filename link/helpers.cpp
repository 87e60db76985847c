/*
 * Stateless conversion helpers that share only the two constant digit tables. They look up hex
 * digits and four-bit binary texts, turn buffers into strings and little-endian words, poll a
 * monotonic clock for a wait, build a duration text from the shared language texts, and shift a
 * UTC stamp by the local zone offset from localtime_r.
 */
#include "link/helpers.h"

#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <thread>

#include "link/shared_texts.h"
#include "platform/clock.h"
#include "platform/program_folder.h"

namespace {

// The two tables are parallel: entry i of one is the text of entry i of the other, which HexToBin
// and BinToHex rely on. StrToHex indexes kHexDigits by nibble.
constexpr const char* kHexDigits[16] = {"0", "1", "2", "3", "4", "5", "6", "7",
                                        "8", "9", "A", "B", "C", "D", "E", "F"};
constexpr const char* kBinDigits[16] = {"0000", "0001", "0010", "0011", "0100", "0101",
                                        "0110", "0111", "1000", "1001", "1010", "1011",
                                        "1100", "1101", "1110", "1111"};

// Built byte by byte, so the result is little-endian on any host and needs no alignment: bytes 01
// 02 03 04 give 0x04030201.
uint32_t LoadWordLE(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

void AppendPart(std::string& out, uint32_t value, const std::string& unit) {
  out += std::to_string(value);
  out += ' ';
  out += unit;
  out += ' ';
}

}  // namespace

std::string ByteToBinStr(int B) {
  std::string text(8, '0');
  // Masking keeps only the low byte: 5 gives "00000101", and -1 gives "11111111".
  unsigned value = static_cast<unsigned>(B) & 0xFFu;
  for (int i = 7; i >= 0; --i, value >>= 1) text[i] = (value & 1u) ? '1' : '0';
  return text;
}

std::string HexToBin(std::string_view Digit) {
  for (int i = 0; i < 16; ++i)
    if (Digit == kHexDigits[i]) return kBinDigits[i];
  return "0";
}

std::string BinToHex(std::string_view Bin) {
  for (int i = 0; i < 16; ++i)
    if (Bin == kBinDigits[i]) return kHexDigits[i];
  return "0";
}

std::string AppDir() { return ProgramFolder(); }

void WaitWithProgress(uint32_t TotalMs, const std::function<void()>& StepBar, int32_t StepMs,
                      const std::function<void()>& ProcessMessages) {
  // A monotonic clock: neither midnight nor a change of the wall clock breaks the wait.
  const uint64_t start = MonotonicMs();
  uint64_t lastStep = start;
  for (;;) {
    const uint64_t now = MonotonicMs();
    // The loop ends only once more than TotalMs have passed, so a TotalMs of 0 still makes one
    // pass when the clock has not moved.
    if (now - start > TotalMs) break;
    // Compared as signed, so a StepMs of zero or below makes every pass a step.
    if (static_cast<int64_t>(now - lastStep) >= static_cast<int64_t>(StepMs)) {
      lastStep = now;
      if (StepBar) StepBar();
    }
    if (ProcessMessages) ProcessMessages();
    // One millisecond of sleep keeps the loop from spinning the processor.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

std::string SecondsToText(uint32_t Seconds) {
  const TSharedTexts& t = SharedTexts();  // one language for the whole text
  // 86401 gives 1 day and 1 second, and hours and minutes still print as 0 because a larger part
  // came before them.
  const uint32_t days = Seconds / 86400;
  const uint32_t rest = Seconds % 86400;
  const uint32_t hours = rest / 3600;
  const uint32_t minutes = rest % 3600 / 60;
  const uint32_t seconds = rest % 60;
  std::string text;
  if (days > 0) AppendPart(text, days, t.strstr1);
  if (days > 0 || hours > 0) AppendPart(text, hours, t.strstr2);
  if (days > 0 || hours > 0 || minutes > 0) AppendPart(text, minutes, t.strstr3);
  AppendPart(text, seconds, t.strstr4);
  return text;
}

uint32_t XorWords(const void* Buf, uint32_t ByteCount) {
  const auto* p = static_cast<const unsigned char*>(Buf);
  uint32_t result = 0;
  // Writing i + 4 <= ByteCount avoids unsigned underflow; 7 bytes give one word, 3 bytes give 0.
  for (uint32_t i = 0; i + 4 <= ByteCount; i += 4) result ^= LoadWordLE(p + i);
  return result;
}

std::string BytesToString(const std::vector<uint8_t>& Bytes) {
  return std::string(Bytes.begin(), Bytes.end());
}

std::string BufToString(const void* Buf, std::size_t Count) {
  // The zero case returns first, so Buf is never read when Count is 0.
  if (Count == 0) return std::string();
  return std::string(static_cast<const char*>(Buf), Count);
}

std::string StrToHex(std::string_view S) {
  std::string out;
  out.reserve(S.size() * 2);
  for (const char ch : S) {
    const auto c = static_cast<unsigned char>(ch);
    // High nibble first: byte 0x0A gives "0A".
    out += kHexDigits[c >> 4];
    out += kHexDigits[c & 0x0F];
  }
  return out;
}

uint16_t Swap16(uint16_t W) { return static_cast<uint16_t>((W >> 8) | (W << 8)); }

uint32_t Swap32(uint32_t V) {
  return (V >> 24) | ((V >> 8) & 0x0000FF00u) | ((V << 8) & 0x00FF0000u) | (V << 24);
}

std::vector<uint8_t> BufToBytes(const void* Buf, std::size_t Count) {
  std::vector<uint8_t> bytes(Count);
  // memcpy is skipped when Count is 0, so Buf is not touched then.
  if (Count > 0) std::memcpy(bytes.data(), Buf, Count);
  return bytes;
}

std::vector<uint32_t> BufToWords(const void* Buf, uint32_t ByteCount) {
  const auto* p = static_cast<const unsigned char*>(Buf);
  std::vector<uint32_t> words(ByteCount / 4);
  for (std::size_t i = 0; i < words.size(); ++i) words[i] = LoadWordLE(p + i * 4);
  return words;
}

TDateTime UtcToLocal(TDateTime T) {
  // The offset in force at the moment T itself: a summer time stamp read in winter
  // still gets the summer offset.
  const double unixSeconds = DateTimeToUnix(T);
  // Non-finite or huge values are returned unchanged before the conversion to time_t could
  // overflow.
  if (!std::isfinite(unixSeconds) || std::fabs(unixSeconds) > 1e15) return T;
  // Round to the millisecond first: a day count holding 01:00:00 may come out a hair
  // below the whole second, which must not fall on the other side of a zone change.
  const double unixMs = std::round(unixSeconds * 1000.0);
  // floor rather than truncation, so a moment before 1970 goes to the earlier whole second.
  const time_t moment = static_cast<time_t>(std::floor(unixMs / 1000.0));
  std::tm local{};
  if (localtime_r(&moment, &local) == nullptr) return T;
  // The offset is the local wall-clock reading of that second minus the second itself.
  TDateTime wall = 0;
  if (!TryEncodeDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                         local.tm_min, local.tm_sec > 59 ? 59 : local.tm_sec, 0, wall))
    return T;
  // For example, moment 1700000000 in a zone at UTC+2 reads as wall time 1700007200, giving an
  // offset of 7200 s, or T plus 1/12 day. llround absorbs floating error in DateTimeToUnix.
  const double offsetSeconds =
      static_cast<double>(std::llround(DateTimeToUnix(wall)) - static_cast<long long>(moment));
  return T + offsetSeconds / 86400.0;
}
