/*
 * Wraps a pseudo-terminal for tests: the constructor opens the master, holds its own descriptor on
 * the slave and puts both sides in raw mode, so a client can open the slave path as a serial port
 * while the test writes and reads the master. Write retries until every byte is out, Read gathers
 * bytes until a deadline or a wanted text, and CloseMaster ends the master side early, after which
 * the destructor closes only what is still open.
 */
#include "pty_pair.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>

PtyPair::PtyPair() {
  // grantpt and unlockpt must succeed before the slave can be opened.
  master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0)
    throw std::runtime_error("cannot open a pseudo-terminal");
  char name[256];
  if (ptsname_r(master_, name, sizeof name) != 0) throw std::runtime_error("ptsname failed");
  slavePath_ = name;
  // Hold the slave open and raw so that the line discipline never echoes or
  // translates, whatever the client does between its own opens.
  slaveKeep_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slaveKeep_ < 0) throw std::runtime_error("cannot open the pty slave");
  termios tio{};
  // Raw mode on both sides turns off echo, line buffering and CR/LF translation, so bytes pass
  // unchanged in both directions.
  tcgetattr(slaveKeep_, &tio);
  cfmakeraw(&tio);
  tcsetattr(slaveKeep_, TCSANOW, &tio);
  tcgetattr(master_, &tio);
  cfmakeraw(&tio);
  tcsetattr(master_, TCSANOW, &tio);
}

PtyPair::~PtyPair() {
  if (slaveKeep_ >= 0) ::close(slaveKeep_);
  if (master_ >= 0) ::close(master_);
}

void PtyPair::Write(const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      // A full buffer is waited out in 100 ms polls instead of failing the write.
      if (errno == EAGAIN) {
        pollfd p{master_, POLLOUT, 0};
        ::poll(&p, 1, 100);
        continue;
      }
      throw std::runtime_error("pty write failed");
    }
    done += static_cast<size_t>(n);
  }
}

std::string PtyPair::Read(std::chrono::milliseconds timeout, const std::string& until) {
  std::string out;
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // The time left is recomputed each pass, so the call never waits much beyond timeout however
    // many chunks arrive.
    if (left.count() <= 0) break;
    pollfd p{master_, POLLIN, 0};
    int r = ::poll(&p, 1, static_cast<int>(left.count()));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    char buf[4096];
    ssize_t n = ::read(master_, buf, sizeof buf);
    if (n <= 0) break;
    out.append(buf, static_cast<size_t>(n));
    // until is searched in everything read so far, so it is found even when split across two
    // chunks.
    if (!until.empty() && out.find(until) != std::string::npos) break;
  }
  return out;
}

void PtyPair::Drain() { Read(std::chrono::milliseconds(0)); }

void PtyPair::CloseMaster() {
  if (master_ >= 0) ::close(master_);
  // Marking it closed keeps the destructor from closing the number again.
  master_ = -1;
}
