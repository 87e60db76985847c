// A history transfer from the virtual panel with the line paced at 19,200 bit/s,
// timed against the line's own time for the same bytes; then the peak memory of
// a whole-ring transfer (unpaced). Into the database when KORTEST_MYSQL_* names
// a server, else into a history text file.
//
//   paced_ratio_to_line: transfer time / line time of the page exchanges
//   transfer_peak_rss_mb: peak resident memory of the process, whole ring
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <thread>

#include "test_database.h"
#include "transfer/core/korvant_thread.h"
#include "transfer/core/my_db.h"
#include "virtual_panel.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kPacedRecords = 2000;
constexpr int kCharsPerSecond = 1920;  // 19,200 bit/s, 8N1
constexpr int kObject = 50;
const char* const kPassword = "bench123";

// One session that runs one transfer and ends.
bool Transfer(VirtualPanel& panel, const TMSOpt& opt, bool toDB, const std::string& file) {
  TNewInDcb dcb;
  dcb.PortName = panel.DevicePath();
  TKorvantThread session(dcb, opt);
  std::atomic<int> connected{-1};
  std::string failure;
  session.Events.OnConnected = [&](bool b) {
    if (connected < 0) connected = b ? 1 : 0;
  };
  session.Events.OnMessage = [&](const std::string& t) {
    if (t.rfind("Ошибка", 0) == 0 || t.rfind("Не удалось", 0) == 0) failure = t;
  };
  session.Start();
  while (connected < 0 && !session.Finished()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  if (connected == 1) {
    session.SetToDB(toDB);
    session.SetFileName(file);
    session.SetCommand(toDB ? TKorvantThread::kToDatabase : TKorvantThread::kToFile);
  }
  session.WaitFor();
  if (!failure.empty()) std::fprintf(stderr, "transfer: %s\n", failure.c_str());
  return connected == 1 && failure.empty();
}

void PreparePanel(VirtualPanel& panel) {
  panel.SetVersion("REV 07.502.146");
  panel.SetValue("object", "0050");
  panel.SetValue("servpswd", kPassword);
  panel.SetPgpsSentence("$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A");
}

}  // namespace

int main() {
  try {
    // A scratch database from the shipped schema, dropped at the end.
    std::unique_ptr<TTestDatabase> db;
    auto freshDatabase = [&db] {
      db.reset();
      db = std::make_unique<TTestDatabase>();
      db->AddObject(kObject, kPassword);
    };
    if (TTestDatabase::Available()) freshDatabase();
    const bool toDB = db != nullptr;
    const TMSOpt opt = toDB ? db->Options() : TMSOpt();
    const std::string file = "/tmp/bench_transfer_paced_" + std::to_string(getpid()) + ".txt";

    // Paced: the page exchanges against what the line itself needs for them.
    {
      VirtualPanel panel;
      PreparePanel(panel);
      panel.FillHistory(kPacedRecords);
      VirtualPanel::Pacing pacing;
      pacing.emulateLine = true;
      pacing.charsPerSecond = kCharsPerSecond;
      panel.SetPacing(pacing);
      panel.Start();
      if (!Transfer(panel, opt, toDB, file)) return 1;

      const double perChar = 1.0 / kCharsPerSecond;
      double lineSeconds = 0;
      Clock::time_point first{}, end{};
      bool wrapTestSeen = false;
      for (const auto& line : panel.Received()) {
        const double cmd = static_cast<double>(line.text.size() + line.ending.size());
        const auto started = line.time - std::chrono::duration_cast<Clock::duration>(
                                             std::chrono::duration<double>(cmd * perChar));
        if (line.text.rfind("+read", 0) == 0) {
          if (!wrapTestSeen) {  // the one-record wrap test comes before the pages
            wrapTestSeen = true;
            continue;
          }
          if (first == Clock::time_point{}) first = started;
          const int from = std::stoi(line.text.substr(5, 4), nullptr, 16);
          const int to = std::stoi(line.text.substr(9, 4), nullptr, 16);
          double reply = 4;  // "OK" and its line end
          for (int i = from; i <= to; ++i) reply += static_cast<double>(panel.RecordLine(i).size() + 2);
          lineSeconds += (cmd + reply) * perChar;
        } else if (line.text == "CABLE DISCONNECT" && first != Clock::time_point{}) {
          end = started;
        }
      }
      const double took = std::chrono::duration<double>(end - first).count();
      std::printf("paced_records: %d\n", kPacedRecords);
      std::printf("paced_transfer_s: %.2f\n", took);
      std::printf("paced_ratio_to_line: %.3f\n", took / lineSeconds);
    }
    if (db) freshDatabase();  // a fresh one for the whole ring

    // Whole ring at full speed: memory only.
    {
      VirtualPanel panel;
      PreparePanel(panel);
      panel.FillHistory(65504);
      panel.Start();
      const auto t0 = Clock::now();
      if (!Transfer(panel, toDB ? db->Options() : opt, toDB, file)) return 1;
      std::printf("full_ring_transfer_s: %.2f\n",
                  std::chrono::duration<double>(Clock::now() - t0).count());
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("transfer_peak_rss_mb: %.1f\n", usage.ru_maxrss / 1024.0);
    std::printf("transfer_target: %s\n", toDB ? "database" : "file");
    unlink(file.c_str());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_transfer_paced: %s\n", e.what());
    return 1;
  }
  return 0;
}
