// Reads a whole wrapped history ring from the virtual panel page by page, the
// way the history page browses it, then pages through all of it once more,
// which the record cache must answer without a line to the panel.
//
// Prints:
//   ring_read_records_per_s: records per second over the pseudo-terminal
//   cached_pass_s:           seconds for the second pass over the whole ring
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "link/com_port_worker.h"
#include "link/dev_korvant.h"
#include "link/modem_worker.h"
#include "virtual_panel.h"

namespace {

constexpr uint16_t kFamily = 502;  // 54-character records, 65504 slots
constexpr int kPage = 32;

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// One pass over the ring in pages; false when a page failed or came short.
bool PassOverRing(TDevKorvant& dev, int ringSize) {
  TRecordLines lines;
  for (int first = 0; first < ringSize; first += kPage) {
    const int count = first + kPage <= ringSize ? kPage : ringSize - first;
    if (!dev.ReadRecords(first, count, lines) || static_cast<int>(lines.size()) != count) {
      std::fprintf(stderr, "page at %d failed\n", first);
      return false;
    }
  }
  return true;
}

}  // namespace

int main() {
  VirtualPanel panel;
  panel.SetHistoryFamily(kFamily);
  panel.FillHistory(panel.RingSize() + 1000);  // wrapped
  panel.Start();

  TComPortWorker port(panel.DevicePath(), 0, nullptr, true);
  port.Reopen();
  TModemWorker modem(&port, "", false, nullptr, false);
  TDevKorvant dev(&modem);
  dev.FFamilyCode = kFamily;
  const int ringSize = MaxRecordIndex(kFamily) + 1;

  auto start = std::chrono::steady_clock::now();
  if (!PassOverRing(dev, ringSize)) return 1;
  const double readS = Seconds(start);

  const size_t linesBefore = panel.Received().size();
  start = std::chrono::steady_clock::now();
  if (!PassOverRing(dev, ringSize)) return 1;
  const double cachedS = Seconds(start);
  if (panel.Received().size() != linesBefore) {
    std::fprintf(stderr, "the cached pass asked the panel\n");
    return 1;
  }

  std::printf("ring_read_records_per_s: %.0f\n", ringSize / readS);
  std::printf("cached_pass_s: %.4f\n", cachedS);
  panel.Stop();
  return 0;
}
