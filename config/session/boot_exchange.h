#pragma once
// The boot-loader exchange that writes a firmware image into a panel, shared
// by the update from the built-in images and the update from a HEX file.
//
// "+BL" enters the boot loader, "+v" must answer "BootLdr", "+BE" erases the
// flash (only on a fresh start), then the rows go in blocks of eight:
// "+W" + the first row's number as four hex digits + ":" + the data as hex
// pairs + ":" + the XOR of the data bytes. A block counts when "OK" came and
// the reply, trimmed, begins with the block's four digits. The XOR bytes feed
// four accumulators in turn; "+EE" + the four accumulators ends the update.
//
// After each acknowledged block the resume state (next row, accumulator index,
// accumulators, and which image they belong to) can be kept, so that an
// interrupted update goes on with the next block without erasing. The exchange
// stops only between two exchanges with the panel (a block boundary at the
// latest) when asked to.
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Where an interrupted update goes on. Row 1 is a fresh start (erase first).
struct TFirmwareResume {
  int row = 1;                        // first image line of the next block
  int xorIndex = 1;                   // 1..4: the accumulator the next block feeds
  std::array<uint8_t, 4> blockXor{};  // the four accumulators
  std::string image;                  // ImageKey of the image; empty: none recorded
};

// The three boot-loader senders (TController::BootLink): "+" + word + CR LF,
// "OK" awaited, one try; True when "OK" came in time, reply holds what came.
struct TBootLink {
  std::function<bool(const std::string& word, std::string& reply, bool logIt)> command;      // "BL", "v"
  std::function<bool(const std::string& word, std::string& reply, bool logIt)> longCommand;  // "BE", "EE"
  std::function<bool(const std::string& word, std::string& reply, bool logIt)> block;        // "W"
};

// False when the reply carries a line failure: "NO CARRIER", "DISCONNECT" or "BUSY".
bool ReplyLineOk(const std::string& reply);

// The two ways of updating differ in these points.
struct TBootOptions {
  bool logConfirm = false;        // "v" written to the log
  bool logErase = true;           // "BE" written to the log
  bool eraseStopsOnBadLine = true;  // a line failure ends the erase tries
  int blockTries = 10;
  int endTries = 10;
  bool padLastBlock = false;      // rows past the image's end go as 16 "FF" bytes
  bool keepResume = true;         // the resume state follows each acknowledged block
};

// The steps an update shows; every call comes on the exchanging thread.
class TBootObserver {
 public:
  virtual ~TBootObserver() = default;
  virtual void Entered() {}                // after "BL"
  virtual void ConfirmTried() {}           // after each "v"
  virtual void Erasing() {}                // confirmed; the erase (or its skip) comes next
  virtual void EraseDone() {}              // erased, or skipped for a resume
  virtual void EarlierBlock() {}           // once for each block sent before a resume
  virtual void Loading() {}                // before each block
  virtual void BlockTried() {}             // after each try of a block
  virtual void BlockSent() {}              // a block was acknowledged
  virtual void ResumeChanged(const TFirmwareResume&) {}  // store it where it outlives the connection
  virtual void Ending() {}                 // before the end command's tries
  virtual void EndTrying() {}              // before each try of the end command
  virtual void EndTried() {}               // after each try
};

enum class TBootResult {
  kDone,          // "EE" accepted
  kNotConfirmed,  // "v" never answered "BootLdr"
  kNotErased,
  kBlockFailed,
  kEndFailed,
  kStopped,       // asked to stop; the resume state points at the next block
};

// Builds the text of the block that starts at row `first` (0-based) of `rows`
// and returns its XOR byte.
std::string BootBlockText(const std::vector<std::vector<uint8_t>>& rows, size_t first, bool padToEight,
                          uint8_t& xorByte);

// Runs the exchange for `rows` (row n = the panel's 16-byte row n). `resume`
// holds where to begin and, after each acknowledged block when the options
// keep it, where to go on; a resume state recorded for another image is
// dropped and the update starts over. TModemException and the port's errors
// pass through.
TBootResult RunBootExchange(const TBootLink& link, const std::vector<std::vector<uint8_t>>& rows,
                            const std::string& imageKey, TFirmwareResume& resume, const TBootOptions& options,
                            TBootObserver& observer, const std::atomic<bool>& stop);
