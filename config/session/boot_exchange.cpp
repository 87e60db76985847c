/*
 * Drives the panel's boot loader through one firmware update: entering and confirming it, erasing
 * flash, sending the image as blocks of eight rows, and sending the closing command with four XOR
 * sums. RunBootExchange does every exchange through the three senders in TBootLink and reports
 * each step to the observer. The resume state is the only state that outlives a call: it is
 * checked on entry, advanced after acknowledged blocks, reset when the image is finished, and
 * cleared after the end command succeeds. BootBlockText builds each block's text and XOR byte.
 */
#include "config/session/boot_exchange.h"

#include <cstdio>

namespace {

const char kHexDigits[] = "0123456789ABCDEF";

void AppendHex2(std::string& s, uint8_t b) {
  // High nibble first, then low: 0x3C becomes "3C".
  s += kHexDigits[b >> 4];
  s += kHexDigits[b & 15];
}

std::string Hex4(size_t v) {
  char buf[8];
  // The value is masked to 16 bits, so a row index above 0xFFFF wraps; four digits plus the
  // terminator fit in buf.
  std::snprintf(buf, sizeof buf, "%04X", static_cast<unsigned>(v & 0xFFFF));
  return buf;
}

// The reply without leading blanks and control characters.
std::string_view TrimmedStart(const std::string& reply) {
  std::string_view s = reply;
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
  return s;
}

// Row 1, accumulator index 1 and zeroed accumulators, but named for the image, so a later call
// with the same key keeps it.
TFirmwareResume Fresh(const std::string& imageKey) {
  TFirmwareResume r;
  r.image = imageKey;
  return r;
}

}  // namespace

// Each word is searched anywhere in the reply, so a failure text after an "OK" still fails the
// line.
bool ReplyLineOk(const std::string& reply) {
  return reply.find("NO CARRIER") == std::string::npos && reply.find("DISCONNECT") == std::string::npos &&
         reply.find("BUSY") == std::string::npos;
}

std::string BootBlockText(const std::vector<std::vector<uint8_t>>& rows, size_t first, bool padToEight,
                          uint8_t& xorByte) {
  std::string data;
  data.reserve(8 * 32);
  xorByte = 0;
  // Up to eight rows from `first`; rows past the end are left out unless padding is asked for.
  for (size_t r = first; r < first + 8; ++r) {
    if (r < rows.size()) {
      for (uint8_t b : rows[r]) {
        AppendHex2(data, b);
        xorByte ^= b;
      }
    } else if (padToEight) {
      // Sixteen XORs with 0xFF cancel out, so padding rows never change xorByte.
      for (int i = 0; i < 16; ++i) {
        data += "FF";
        xorByte ^= 0xFF;
      }
    }
  }
  // For first = 8 the text begins "W0008:"; the XOR byte follows the second colon.
  std::string text = "W" + Hex4(first) + ":" + data + ":";
  AppendHex2(text, xorByte);
  return text;
}

TBootResult RunBootExchange(const TBootLink& link, const std::vector<std::vector<uint8_t>>& rows,
                            const std::string& imageKey, TFirmwareResume& resume, const TBootOptions& options,
                            TBootObserver& observer, const std::atomic<bool>& stop) {
  // A resume state left by another image (or by none) starts over.
  if (resume.image != imageKey || resume.row < 1 || resume.xorIndex < 1 || resume.xorIndex > 4 ||
      (resume.row - 1) % 8 != 0) {
    resume = Fresh(imageKey);
    observer.ResumeChanged(resume);
  }
  std::string reply;
  if (stop) return TBootResult::kStopped;

  // Enter the boot loader; its answer is not tested.
  link.command("BL", reply, true);
  observer.Entered();

  // Confirm: the reply must name the boot loader ("OK" not required).
  bool confirmed = false;
  for (int attempt = 0; attempt < 3 && !confirmed; ++attempt) {
    if (stop) return TBootResult::kStopped;
    link.command("v", reply, options.logConfirm);
    // The loader name and a clean line are enough; the sender's own result is not used.
    confirmed = reply.find("BootLdr") != std::string::npos && ReplyLineOk(reply);
    observer.ConfirmTried();
  }
  if (!confirmed) return TBootResult::kNotConfirmed;

  // Erase, only on a fresh start.
  observer.Erasing();
  if (resume.row == 1) {
    bool erased = false;
    bool lineOk = true;
    // With eraseStopsOnBadLine off, a line failure still leaves the remaining tries.
    for (int attempt = 0; attempt < 3 && !erased && (lineOk || !options.eraseStopsOnBadLine); ++attempt) {
      if (stop) return TBootResult::kStopped;
      const bool ok = link.longCommand("BE", reply, options.logErase);
      lineOk = ReplyLineOk(reply);
      erased = ok && lineOk;
    }
    if (!erased) return TBootResult::kNotErased;
  }
  observer.EraseDone();
  for (int r = 1; r + 8 < resume.row; r += 8) observer.EarlierBlock();

  // Blocks, from the resume row with its accumulators.
  int row = resume.row;
  int x = resume.xorIndex;
  std::array<uint8_t, 4> acc = resume.blockXor;
  while (static_cast<size_t>(row) <= rows.size()) {
    if (stop) return TBootResult::kStopped;
    observer.Loading();
    uint8_t b = 0;
    const std::string text = BootBlockText(rows, static_cast<size_t>(row - 1), options.padLastBlock, b);
    const std::string number = text.substr(1, 4);
    // The local accumulators change before the send; the kept state takes them only once the block
    // is acknowledged.
    acc[static_cast<size_t>(x - 1)] ^= b;
    // Cycles 1, 2, 3, 4, 1: block n feeds accumulator ((n - 1) mod 4) + 1.
    x = x == 4 ? 1 : x + 1;
    bool sent = false;
    for (int attempt = 0; attempt < options.blockTries && !sent; ++attempt) {
      if (stop) return TBootResult::kStopped;  // the state still points at this block
      const bool ok = link.block(text, reply, true);
      // The panel must echo the four digits of this block's row number, e.g. "0008" for the block
      // at row 9.
      sent = ok && ReplyLineOk(reply) && TrimmedStart(reply).substr(0, 4) == number;
      observer.BlockTried();
    }
    // A failed block leaves the kept state at this block, so a later call resends it.
    if (sent && options.keepResume) {
      resume.row = row + 8;
      resume.xorIndex = x;
      resume.blockXor = acc;
      observer.ResumeChanged(resume);
    }
    if (!sent || !ReplyLineOk(reply)) return TBootResult::kBlockFailed;
    observer.BlockSent();
    row += 8;
  }

  // Every line went: a later attempt starts over (the image stays named).
  if (rows.size() + 1 < static_cast<size_t>(resume.row) + 1) {
    resume = Fresh(imageKey);
    observer.ResumeChanged(resume);
  }

  // End command with the four sums.
  observer.Ending();
  std::string end = "EE";
  for (uint8_t a : acc) AppendHex2(end, a);
  bool ended = false;
  bool lineOk = true;
  // Unlike the erase, a line failure always ends the end-command tries.
  for (int attempt = 0; attempt < options.endTries && !ended && lineOk; ++attempt) {
    if (stop) return TBootResult::kStopped;
    observer.EndTrying();
    const bool ok = link.longCommand(end, reply, true);
    lineOk = ReplyLineOk(reply);
    ended = ok && lineOk;
    observer.EndTried();
  }
  if (!ended) return TBootResult::kEndFailed;
  // Success clears the image key as well, so no resume state is left recorded.
  resume = TFirmwareResume();
  observer.ResumeChanged(resume);
  return TBootResult::kDone;
}
