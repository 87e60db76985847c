// One panel exchange (SendAndWait of a version read) over a pseudo-terminal.
// Answered at once by the other end: the median and 95th percentile time per
// exchange. Answered after a short panel turnaround: the CPU time of the
// waiting thread over the wall time, which shows that the wait blocks on the
// line rather than polling it.
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "link/com_port_worker.h"
#include "link/modem_worker.h"
#include "pty_pair.h"

namespace {

constexpr int kExchanges = 1000;
constexpr int kPacedExchanges = 200;
constexpr std::chrono::milliseconds kTurnaround{5};

double ThreadCpuMs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

double ProcessCpuMs() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

struct Figures {
  std::vector<double> times;  // ms per exchange, sorted
  double threadShare = 0;     // CPU of the exchanging thread / wall time
  double processShare = 0;    // CPU of the whole process / wall time
  int failed = 0;
};

// Runs `count` exchanges of a version read against a panel that answers each
// complete command line after `turnaround`.
Figures Run(int count, std::chrono::milliseconds turnaround) {
  PtyPair pty;
  TComPortWorker port(pty.SlavePath(), 0, nullptr, true);
  port.Reopen();
  TModemWorker modem(&port, "", false, nullptr, false);

  std::atomic<bool> stop{false};
  std::thread panel([&] {
    while (!stop) {
      const std::string line = pty.Read(std::chrono::milliseconds(200), "\r\n");
      if (line.find("\r\n") == std::string::npos) continue;
      if (turnaround.count() > 0) std::this_thread::sleep_for(turnaround);
      pty.Write("\r\n>502.013\r\nOK\r\n");
    }
  });

  Figures f;
  f.times.reserve(count);
  const double cpuStart = ThreadCpuMs();
  const double processStart = ProcessCpuMs();
  const auto wallStart = std::chrono::steady_clock::now();
  for (int i = 0; i < count; ++i) {
    std::string reply;
    const auto t0 = std::chrono::steady_clock::now();
    if (!modem.SendAndWait("+VER", reply, "OK", 3, 3000, false)) ++f.failed;
    const auto t1 = std::chrono::steady_clock::now();
    f.times.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
  }
  const double wallMs =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wallStart).count();
  f.threadShare = (ThreadCpuMs() - cpuStart) / wallMs;
  f.processShare = (ProcessCpuMs() - processStart) / wallMs;
  stop = true;
  panel.join();
  std::sort(f.times.begin(), f.times.end());
  return f;
}

}  // namespace

int main() {
  // Answered at once: the time an exchange costs on top of the line itself.
  const Figures atOnce = Run(kExchanges, std::chrono::milliseconds(0));
  // Answered after a panel's turnaround: what the waiting costs in CPU while
  // the reply is not there yet (a busy wait would show close to 1).
  const Figures paced = Run(kPacedExchanges, kTurnaround);

  std::printf("exchange_median_ms: %.3f\n", atOnce.times[atOnce.times.size() / 2]);
  std::printf("exchange_p95_ms: %.3f\n", atOnce.times[atOnce.times.size() * 95 / 100]);
  std::printf("wait_cpu_share: %.3f\n", paced.threadShare);
  std::printf("wait_process_cpu_share: %.3f\n", paced.processShare);
  std::printf("exchange_cpu_share: %.3f\n", atOnce.threadShare);
  std::printf("paced_exchange_median_ms: %.3f\n", paced.times[paced.times.size() / 2]);
  std::printf("exchanges_failed: %d\n", atOnce.failed + paced.failed);
  return atOnce.failed + paced.failed == 0 ? 0 : 1;
}
