#pragma once
// What the fuzz targets share: a failed property ends the run like a crash, a
// scratch folder for targets whose parser reads a file, the offscreen Qt
// application of the window targets, and a serial line fed from the fuzz input.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "link/serial_port.h"

// A property that must hold for every input. Its failure is reported and ends
// the run, so that the fuzzer keeps the input as a finding.
#define FUZZ_CHECK(cond) \
  ((cond) ? (void)0 : ::FuzzCheckFailed(#cond, __FILE__, __LINE__))
[[noreturn]] void FuzzCheckFailed(const char* what, const char* file, int line);

// A file of this process's scratch folder (removed at exit); Name is kept.
std::string ScratchFile(const std::string& Name);
// Writes the bytes to the file whole; the path.
std::string WriteScratchFile(const std::string& Name, std::string_view Bytes);
inline std::string WriteScratchFile(const std::string& Name, const uint8_t* Data, size_t Size) {
  return WriteScratchFile(Name, std::string_view(reinterpret_cast<const char*>(Data), Size));
}

// The offscreen QApplication of the targets that build windows (once; call it
// from LLVMFuzzerInitialize).
void EnsureOffscreenApplication();

// The fuzz input read as a sequence of choices, then a tail of text.
class TFuzzInput {
 public:
  TFuzzInput(const uint8_t* Data, size_t Size)
      : FData(reinterpret_cast<const char*>(Data), Size) {}
  // The next byte, 0 when none is left.
  uint8_t Byte();
  // The next two bytes, most significant first.
  uint16_t Word();
  // Everything not taken yet.
  std::string_view Rest() const { return FData.substr(FPos); }

 private:
  std::string_view FData;
  size_t FPos = 0;
};

// Thrown by TFeedComm when the code under test waits for more than the input
// holds: the run of this input is over.
struct TFeedEnd {};

// A serial line whose far end answers from a script instead of a device.
//
// Script: the replies, in order, separated by kReplySep; reply k answers the
// k-th line written (a line ends with LF). A reply is cut into the pieces that
// arrive one after another by kPieceSep: the first piece is there as soon as
// the line has gone out, each further one when the reader waits for input (a
// poll pause). A reader that waits once more after the last piece finds the
// line quiet (WaitForInput gives False) and a second time ends the run
// (TFeedEnd). Pieces not read when the next line goes out are dropped.
class TFeedComm : public TXComm {
 public:
  static constexpr char kReplySep = '\x1e';
  static constexpr char kPieceSep = '\x1f';

  explicit TFeedComm(std::string_view Script);

  bool Open() override { return true; }
  void Close() override { FOpen = false; }
  bool Opened() const override { return FOpen; }
  uint32_t GetQueueCount(int Which) override;
  uint32_t SendWithTimeout(const void* Buffer, uint32_t Count, uint32_t TimeoutMs) override;
  uint32_t ReadWithTimeout(void* Buffer, uint32_t Count, uint32_t TimeoutMs) override;
  bool WaitForInput(uint32_t TimeoutMs) override;
  bool SetRTSLine(bool) override { return true; }

  // Every byte written so far.
  const std::string& Written() const { return FWritten; }

 private:
  bool NextPiece();

  std::vector<std::vector<std::string>> FReplies;
  size_t FNextReply = 0;          // the reply the next line written gets
  std::deque<std::string> FPieces;  // pieces of the current reply still to come
  std::string FQueue;             // bytes that have arrived and are not read
  bool FQuietOnce = false;        // the one quiet wait after the last piece was given
  bool FOpen = true;
  std::string FWritten;
};
