// A firmware update from a built-in image of 8,192 rows through Kortuner's
// main window and update dialog into the virtual panel's boot loader, the line
// paced at 19,200 bit/s; then the same update cut off after block k and
// resumed by the next connect.
//
//   flash_ratio_to_line: update time (start to the accepted end command, the
//     panel's restart wait left out) / the time the update's bytes, both ways,
//     take on a 19,200 bit/s line
//   flash_resume_waste_rows: rows the panel had stored and was sent again
//     after the interruption
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "config/session/firmware_image.h"
#include "config/window/form_main.h"
#include "config/window/form_update_builtin.h"
#include "config/session/main_thread.h"
#include "intel_hex_text.h"
#include "kortuner_bench.h"
#include "link/dev_korvant.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr unsigned kRows = 8192;
constexpr unsigned kCutAfterBlocks = 512;
constexpr int kCharsPerSecond = 1920;  // 19,200 bit/s, 8N1


// Version line and kRows data records (the record addresses wrap every 4096
// rows; the exchange numbers rows by line, not by address).
TFirmwareStore::TLines SyntheticImage() {
  TFirmwareStore::TLines lines = {"REV 07.502.150"};
  uint32_t seed = 2024;
  for (unsigned n = 0; n < kRows; ++n) {
    std::vector<uint8_t> row(16);
    for (uint8_t& b : row) {
      seed = seed * 1103515245u + 12345u;
      b = static_cast<uint8_t>(seed >> 16);
    }
    lines.push_back(IntelHexRecord((n * 16) & 0xFFFF, row));
  }
  return lines;
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  TBenchFolder folder;

  VirtualPanel panel;  // REV 07.502.146, model 6 with the AT45DB161D chip: slot 7
  VirtualPanel::Pacing pacing;
  pacing.emulateLine = true;
  pacing.charsPerSecond = kCharsPerSecond;
  panel.SetPacing(pacing);
  panel.Start();

  int blockTimeoutMs = 15000;
  auto window = std::make_unique<TformMain>();
  window->Timer2->stop();
  window->FControllerTimings.IdentifyPauseMs = 20;
  window->FUpdateTimings.RestartWaitMs = 0;  // the panel's restart is no line time
  window->FTuneController = [&blockTimeoutMs](TController& c) {
    TDevKorvantTimeouts t = c.Device()->Timeouts();
    t.MediumMs = blockTimeoutMs;
    t.CableDisconnectMs = 500;
    c.Device()->SetTimeouts(t);
  };
  TformUpdateIns* dialog = window->formUpdateIns;
  dialog->FImages.SetSlot(1, SyntheticImage());  // the firmware check asks only with slot 1 filled
  dialog->FImages.SetSlot(7, SyntheticImage());
  dialog->FAdviceBox = [](const QString&) {};
  window->show();

  TBenchConnectAnswer answer(panel);

  auto connectAndOffer = [&]() -> bool {
    window->tbtnConnectClick();
    if (!BenchWaitUntil([&] { return window->FMainThread && window->tbtnRead->isEnabled(); }, 20000)) return false;
    window->FMainThread->SetCommand(kCmdFirmwareCheck);
    return BenchWaitUntil([&] { return dialog->isVisible(); }, 20000);
  };
  const int kHour = 3600 * 1000;

  // ---- the whole image at line speed
  if (!connectAndOffer()) {
    std::fprintf(stderr, "bench_flash_paced: no update offered\n");
    return 1;
  }
  const size_t rxBefore = panel.ReceivedBytes().size();
  const uint64_t txBefore = panel.SentByteCount();
  const auto t0 = Clock::now();
  dialog->btnUpdateVer->click();
  if (!BenchWaitUntil([&] { return dialog->FState == TformUpdateIns::kDone; }, kHour)) {
    std::fprintf(stderr, "bench_flash_paced: the update did not finish\n");
    return 1;
  }
  const double took = std::chrono::duration<double>(Clock::now() - t0).count();
  const double bytes = static_cast<double>(panel.ReceivedBytes().size() - rxBefore) +
                       static_cast<double>(panel.SentByteCount() - txBefore);
  const double lineSeconds = bytes / kCharsPerSecond;
  std::printf("flash_rows: %u\n", kRows);
  std::printf("flash_update_s: %.2f\n", took);
  std::printf("flash_line_s: %.2f\n", lineSeconds);
  std::printf("flash_ratio_to_line: %.3f\n", took / lineSeconds);
  std::fflush(stdout);

  // ---- cut off after block k (the panel stores block k + 1, its answer is
  // lost), then resumed by the next connect
  dialog->btnExit->click();  // connects again without the connection dialog
  if (!BenchWaitUntil([&] { return window->FMainThread && window->tbtnRead->isEnabled(); }, 20000)) return 1;
  window->tbtnDisconnect->trigger();
  panel.SetBootCutAfterBlocks(static_cast<int>(kCutAfterBlocks));
  const int erasesBefore = panel.Erases();
  blockTimeoutMs = 500;  // the silent panel is given up on quickly
  if (!connectAndOffer()) return 1;
  dialog->btnUpdateVer->click();
  if (!BenchWaitUntil([&] { return window->FUpdateThread && window->FUpdateThread->Finished(); }, kHour)) return 1;
  const int resumeRow = window->FirmwareResume().row;
  panel.SetBootStopAfterBlocks(-1);  // the line is back
  dialog->btnExit->click();          // disconnects, connects again and finds the boot loader
  if (!BenchWaitUntil([&] { return dialog->FState == TformUpdateIns::kDone; }, kHour)) {
    std::fprintf(stderr, "bench_flash_paced: the resumed update did not finish\n");
    return 1;
  }
  std::printf("flash_resume_cut_after_block: %u\n", kCutAfterBlocks);
  std::printf("flash_resume_row: %d\n", resumeRow);
  std::printf("flash_resume_erases: %d\n", panel.Erases() - erasesBefore);
  std::printf("flash_resume_waste_rows: %d\n", panel.RowsStoredAgain());
  std::vector<std::vector<uint8_t>> rows;
  int bad = 0;
  ImageRows(SyntheticImage(), rows, bad);
  std::vector<uint8_t> image;
  for (const auto& row : rows) image.insert(image.end(), row.begin(), row.end());
  std::printf("flash_resume_image_intact: %d\n", panel.Flash() == image ? 1 : 0);
  window.reset();
  panel.Stop();
  return 0;
}
