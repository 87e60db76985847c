// Browsing a panel's history in Kortuner against the virtual panel at the real
// line speed: the first page of a wrapped ring, 20 pages back, then the same 20
// pages forward again (from the record cache).
//
//   history_page_ratio_to_line: time from the click to the page's rows on the
//     screen / the time the page's bytes take on a 19,200 bit/s line (pages
//     read from the panel)
//   history_cached_page_ms: a page already in the cache, fetched, formatted and
//     queued for the window (the command loop's part)
//   history_cached_page_shown_ms: the same page from the click to its rows on
//     the screen (adds the loop's pick-up and the window's drain, which the
//     queue asks for as soon as the rows are queued)
#include <QTreeWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "config/session/controller.h"
#include "config/window/form_history.h"
#include "config/window/form_main.h"
#include "config/session/main_thread.h"
#include "config/window/out_appliers.h"
#include "config/window/out_array.h"
#include "kortuner_bench.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kCharsPerSecond = 1920;  // 19,200 bit/s, 8N1
constexpr int kPages = 20;

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  TBenchFolder folder;

  VirtualPanel panel;
  panel.FillHistory(65504 + 3000);  // wrapped
  panel.Start();

  TformMain window;
  window.Timer2->stop();
  window.FControllerTimings.IdentifyPauseMs = 20;
  window.FControllerTimings.KeepAliveMs = 600000;
  window.show();
  {
    TBenchConnectAnswer answer(panel);
    window.tbtnConnectClick();
  }
  if (!BenchWaitUntil([&] { return window.FMainThread && window.tbtnRead->isEnabled(); })) {
    std::fprintf(stderr, "no connection\n");
    return 1;
  }
  VirtualPanel::Pacing pacing;
  pacing.emulateLine = true;
  pacing.charsPerSecond = kCharsPerSecond;
  panel.SetPacing(pacing);

  TformHistory* page = window.formHistory;
  window.ShowPage(page);
  const int recordChars = panel.RecordLength();
  // One page's bytes on the line: "+readFFFFLLLL" with its line end, 32 record
  // lines with theirs and the closing "OK".
  const double pageLineMs = (15.0 + 32.0 * (4 + 1 + recordChars + 2) + 4.0) * 1000.0 / kCharsPerSecond;

  auto timePage = [&](const std::function<void()>& click) {
    const auto start = Clock::now();
    click();
    if (!BenchWaitUntil([&] { return page->lv1->topLevelItemCount() == 32; })) return -1.0;
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    BenchWaitUntil([&] { return window.FMainThread->Command() == kCmdIdle; });
    return ms;
  };

  std::vector<double> ratios;
  const double first = timePage([&] {
    page->ClearPage();
    window.tbtnRead->trigger();
  });
  ratios.push_back(first / pageLineMs);
  for (int i = 0; i < kPages; ++i) ratios.push_back(timePage([&] { page->OlderPageClick(); }) / pageLineMs);
  std::vector<double> cached;
  for (int i = 0; i < kPages - 1; ++i) cached.push_back(timePage([&] { page->NewerPageClick(); }));

  // The loop's own part of a cached page: fetch, format and queue.
  std::vector<double> format;
  TController* c = window.FController;
  for (int i = 0; i < kPages; ++i) {
    std::vector<double> one(1);
    c->RunOnLoop([&] {
      const auto start = Clock::now();
      c->ReadHistoryOlder();
      one[0] = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    });
    if (i >= 1) format.push_back(one[0]);  // from the second on, the cache holds them
    c->RunOnLoop([&] { c->ReadHistoryNewer(); });
    DrainOutQueue(*window.FOutArray);
  }

  std::printf("history_page_line_ms: %.1f\n", pageLineMs);
  std::printf("history_page_ratio_to_line: %.3f\n", Median(ratios));
  std::printf("history_page_ratio_to_line_max: %.3f\n", *std::max_element(ratios.begin(), ratios.end()));
  std::printf("history_cached_page_ms: %.2f\n", Median(format));
  std::printf("history_cached_page_shown_ms: %.1f\n", Median(cached));
  window.tbtnDisconnectClick();
  return 0;
}
