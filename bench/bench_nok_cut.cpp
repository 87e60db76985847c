// Cutting the panel's refusal "NOK" out of what a read brings: 1 MB of "NOK"
// in one read of the port worker, and a refusal split across two polls of the
// modem worker's wait (half a megabyte of "N", then as many "OK"), where every
// cut brings the next "NOK" together at the seam. Both once cost time growing
// with the square of the text; the figures are the time of each, in ms.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>

#include "link/com_port_worker.h"
#include "link/modem_worker.h"

namespace {

constexpr size_t kMegabyte = 1 << 20;

// A line whose bytes come from memory: each piece is there once the one before
// it was read and the reader has waited for input (one poll each).
class TMemoryLine : public TXComm {
 public:
  explicit TMemoryLine(std::deque<std::string> pieces) : FPieces(std::move(pieces)) { Next(); }
  bool Open() override { return true; }
  void Close() override {}
  bool Opened() const override { return true; }
  uint32_t GetQueueCount(int which) override {
    return which == 0 ? static_cast<uint32_t>(FQueue.size() - FRead) : 0;
  }
  uint32_t SendWithTimeout(const void*, uint32_t count, uint32_t) override { return count; }
  uint32_t ReadWithTimeout(void* buffer, uint32_t count, uint32_t) override {
    const size_t n = std::min<size_t>(count, FQueue.size() - FRead);
    std::memcpy(buffer, FQueue.data() + FRead, n);
    FRead += n;
    return static_cast<uint32_t>(n);
  }
  bool WaitForInput(uint32_t) override {
    if (FRead == FQueue.size()) Next();
    return FRead < FQueue.size();
  }
  bool SetRTSLine(bool) override { return true; }

 private:
  void Next() {
    FQueue.clear();
    FRead = 0;
    if (FPieces.empty()) return;
    FQueue = std::move(FPieces.front());
    FPieces.pop_front();
  }
  std::deque<std::string> FPieces;
  std::string FQueue;
  size_t FRead = 0;
};

std::string Repeated(const std::string& unit, size_t bytes) {
  std::string s;
  s.reserve(bytes + unit.size());
  while (s.size() < bytes) s += unit;
  return s;
}

double Ms(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

}  // namespace

int main() {
  bool sound = true;

  // One read of 1 MB of "NOK": nothing is left.
  {
    TMemoryLine line({Repeated("NOK", kMegabyte)});
    TComPortWorker port(&line, nullptr, false);
    std::string text;
    const auto start = std::chrono::steady_clock::now();
    port.ReadAvailable(text);
    std::printf("nok_cut_1mb_read_ms: %.3f\n", Ms(std::chrono::steady_clock::now() - start));
    sound = sound && text.empty();
  }

  // A refusal split across two polls, each "N" of the first finding its "OK"
  // in the second; then the reply's own end.
  {
    const size_t half = kMegabyte / 2;
    TMemoryLine line({std::string(half, 'N'), Repeated("OK", 2 * half), "\r\nOK\r\n"});
    TComPortWorker port(&line, nullptr, false);
    TModemWorker modem(&port, "", false, nullptr, false);
    std::string reply;
    const auto start = std::chrono::steady_clock::now();
    const bool ok = modem.WaitReply(reply, 60000, "OK");
    std::printf("nok_cut_split_1mb_ms: %.3f\n", Ms(std::chrono::steady_clock::now() - start));
    sound = sound && ok && reply == "\r\nOK\r\n";
  }

  std::printf("nok_cut_sound: %d\n", sound ? 1 : 0);
  return sound ? 0 : 1;
}
