/*
 * A reader thread polls the port descriptor together with a self-pipe. Stop writes a byte into the
 * pipe, so poll returns at once instead of waiting out its one-second timeout. While collecting,
 * bytes read are appended to text_ under lock_ and arrived_ is signalled; WaitData waits on
 * arrived_ and TakeData swaps the bytes out. Interrupt wakes a waiter that has no data. After end
 * of file or a hard error, the port is left out of polling and LineLost stays true.
 */
#include "transfer/core/receive_data_thread.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace {
constexpr std::size_t kChunk = 2048;
}

// When pipe fails, wakeRead_ stays -1 and Start refuses to run. Both ends are non-blocking, so the
// wake write in Stop cannot block on a full pipe.
ReceiveDataThread::ReceiveDataThread(int fd) : fd_(fd) {
  int p[2];
  if (pipe(p) == 0) {
    wakeRead_ = p[0];
    wakeWrite_ = p[1];
    fcntl(wakeRead_, F_SETFL, O_NONBLOCK);
    fcntl(wakeWrite_, F_SETFL, O_NONBLOCK);
    fcntl(wakeRead_, F_SETFD, FD_CLOEXEC);
    fcntl(wakeWrite_, F_SETFD, FD_CLOEXEC);
  }
}

ReceiveDataThread::~ReceiveDataThread() {
  Stop();
  if (wakeRead_ >= 0) close(wakeRead_);
  if (wakeWrite_ >= 0) close(wakeWrite_);
}

bool ReceiveDataThread::Start() {
  if (wakeRead_ < 0 || thread_.joinable()) return false;
  try {
    thread_ = std::thread([this] { Execute(); });
  } catch (...) {
    return false;
  }
  return true;
}

void ReceiveDataThread::Stop() {
  // terminated_ is set before the wake byte is written, so the woken thread sees it and leaves.
  terminated_ = true;
  if (wakeWrite_ >= 0) {
    char c = 1;
    [[maybe_unused]] ssize_t n = write(wakeWrite_, &c, 1);
  }
  if (thread_.joinable()) thread_.join();
  // Called after the join, this wakes any caller still blocked in WaitData.
  Interrupt();
}

std::string ReceiveDataThread::TakeData() {
  std::lock_guard<std::mutex> g(lock_);
  std::string out;
  out.swap(text_);
  return out;
}

void ReceiveDataThread::WaitData(int ms) {
  std::unique_lock<std::mutex> g(lock_);
  arrived_.wait_for(g, std::chrono::milliseconds(ms),
                    [this] { return !text_.empty() || interrupted_; });
  // The flag is cleared after every wait. An Interrupt made while no one waits therefore ends only
  // the next wait, and only at once.
  interrupted_ = false;
}

void ReceiveDataThread::Interrupt() {
  {
    std::lock_guard<std::mutex> g(lock_);
    interrupted_ = true;
  }
  arrived_.notify_all();
}

void ReceiveDataThread::Execute() {
  char buf[kChunk];
  while (!terminated_) {
    // A descriptor of -1 makes poll skip the entry, so a lost line waits only on the wake pipe.
    pollfd fds[2] = {{lineLost_ ? -1 : fd_, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
    int r = poll(fds, 2, 1000);
    if (r < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (terminated_) break;
    if (fds[0].revents & POLLIN) {
      // Drain everything queued, in reads of at most 2048 bytes.
      for (;;) {
        ssize_t n = read(fd_, buf, sizeof buf);
        if (n > 0) {
          if (!discard_) {
            {
              std::lock_guard<std::mutex> g(lock_);
              text_.append(buf, static_cast<std::size_t>(n));
            }
            arrived_.notify_all();
          }
          // A read shorter than the buffer ends the drain; a full one reads again in case more is
          // queued.
          if (static_cast<std::size_t>(n) < sizeof buf) break;
          continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) break;
        lineLost_ = true;  // end of file or a hard error: the far end is gone
        break;
      }
    } else if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
      lineLost_ = true;
    }
  }
}
