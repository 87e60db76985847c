#include "link/comm_event_thread.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

#include "link/serial_port.h"

namespace {
// While unread input sits in the queue, the descriptor stays readable; the
// thread then looks every few milliseconds for a change of the count instead
// of waking on the same bytes again.
constexpr int kSettledCheckMs = 10;
}  // namespace

TCommEventThread::TCommEventThread(TCustomComm* port) : FComm(port) {
  if (::pipe(FStopPipe) != 0) {
    FStopPipe[0] = FStopPipe[1] = -1;
  } else {
    for (int fd : FStopPipe) {
      ::fcntl(fd, F_SETFD, FD_CLOEXEC);
      ::fcntl(fd, F_SETFL, O_NONBLOCK);
    }
  }
  try {
    FThread = std::thread(&TCommEventThread::Execute, this);
  } catch (...) {
    // No thread: no destructor either, so the pipe goes here.
    for (int fd : FStopPipe)
      if (fd >= 0) ::close(fd);
    throw;
  }
}

TCommEventThread::~TCommEventThread() {
  FStop = true;
  Wake('s');
  if (FThread.joinable()) FThread.join();
  for (int fd : FStopPipe)
    if (fd >= 0) ::close(fd);
}

void TCommEventThread::Refresh() { Wake('r'); }

void TCommEventThread::Wake(char why) {
  if (FStopPipe[1] >= 0) {
    ssize_t n = ::write(FStopPipe[1], &why, 1);
    (void)n;  // a full pipe already wakes the thread
  }
}

void TCommEventThread::Execute() {
  if (FStopPipe[0] < 0) return;
  const int fd = FComm->Handle();
  uint32_t delivered = 0;  // input count at the last delivery
  bool settled = false;    // input sits unread since that delivery
  while (!FStop) {
    const bool listen = FComm->Listening();
    pollfd fds[2] = {{FStopPipe[0], POLLIN, 0},
                     {fd, static_cast<short>(listen && !settled ? POLLIN : 0), 0}};
    const int r = ::poll(fds, 2, listen && settled ? kSettledCheckMs : -1);
    if (FStop) break;
    if (r < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fds[0].revents) {
      char buf[64];
      while (::read(FStopPipe[0], buf, sizeof buf) > 0) {
      }
      continue;
    }
    const short rev = fds[1].revents;
    if ((rev & (POLLERR | POLLHUP | POLLNVAL)) && !(rev & POLLIN)) break;  // the device is gone
    if (!listen) continue;
    int n = 0;
    if (::ioctl(fd, FIONREAD, &n) != 0) n = 0;
    const uint32_t count = n > 0 ? static_cast<uint32_t>(n) : 0;
    if (count == 0) {
      settled = false;
      delivered = 0;
      continue;
    }
    settled = true;
    const bool arrived = count > delivered;
    delivered = count;
    if (arrived) Deliver(1u << deChar);
  }
}

void TCommEventThread::Deliver(uint32_t mask) {
  if (mask == 0 || FComm == nullptr) return;
  const TDeviceEvents events = TDeviceEvents::FromMask(mask & 0xFFFF & kEventMask);
  if (FComm->Synchronize() && FComm->MainThreadCall)
    FComm->MainThreadCall([this, events] { FComm->DispatchEvents(events); });
  else
    FComm->DispatchEvents(events);
}
