#include "transfer/core/korvant_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "transfer/core/receive_data_thread.h"

namespace {

bool BaudConstant(int baud, speed_t& out) {
  switch (baud) {
    case 1200: out = B1200; return true;
    case 2400: out = B2400; return true;
    case 4800: out = B4800; return true;
    case 9600: out = B9600; return true;
    case 19200: out = B19200; return true;
    case 38400: out = B38400; return true;
    case 57600: out = B57600; return true;
    case 115200: out = B115200; return true;
    default: return false;
  }
}

bool NoModemLines(int err) { return err == ENOTTY || err == EINVAL; }

}  // namespace

TKorvantPort::TKorvantPort(TLog log) : log_(std::move(log)) {}

TKorvantPort::~TKorvantPort() { ClosePort(); }

bool TKorvantPort::OpenPort(const std::string& name, int baud, int byteSize, int stopBits,
                            int parity, int rtsPulseMs) {
  portError_.clear();
  const std::string path = !name.empty() && name[0] == '/' ? name : "/dev/" + name;
  Log("Выбран порт " + path);
  fd_ = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd_ < 0) {
    portError_ = "Ошибка при открытии порта";
    return false;
  }
  ioctl(fd_, TIOCEXCL);  // no sharing, as far as the system allows
  Log("Открыли порт");
  // The port stays open: the caller logs the failed step before it closes it.
  auto fail = [this](const std::string& text) {
    portError_ = text;
    return false;
  };
  // A terminal's queues in the kernel have a size of their own that cannot be
  // set; the receive thread takes up to 2048 bytes a read, the size the queues
  // of the panel's line are meant to have. Nothing here can fail.
  Log("Установили размер буфера");
  if (!SetupPort(baud, byteSize, stopBits, parity)) return fail(portError_);
  Log("Изменили настройки порта");
  if (tcflush(fd_, TCIOFLUSH) != 0 && !NoModemLines(errno)) return fail("Не удалось сбросить порт");
  if (!PulseRTS(rtsPulseMs)) return fail(portError_);
  if (!SetupTimeouts()) return fail(portError_);
  return true;
}

// Reads return at once with what has come (no minimum count, no wait): the
// receive thread waits for input itself, and the exchange counts its polls.
// Writes wait for room up to 6 s (WritePort), as a write's total time-out.
bool TKorvantPort::SetupTimeouts() {
  termios tio{};
  if (tcgetattr(fd_, &tio) != 0) {
    portError_ = "Не удалось получить значения таймаутов";
    return false;
  }
  tio.c_cc[VMIN] = 0;
  tio.c_cc[VTIME] = 0;
  if (tcsetattr(fd_, TCSANOW, &tio) != 0) {
    portError_ = "Не удалось установить новые значения таймаутов";
    return false;
  }
  return true;
}

bool TKorvantPort::SetupPort(int baud, int byteSize, int stopBits, int parity) {
  termios tio{};
  if (tcgetattr(fd_, &tio) != 0) {
    portError_ = "Не удалось считать настройки порта";
    return false;
  }
  speed_t speed;
  tcflag_t size;
  switch (byteSize) {
    case 5: size = CS5; break;
    case 6: size = CS6; break;
    case 7: size = CS7; break;
    case 8: size = CS8; break;
    default: size = 0; break;
  }
  if (!BaudConstant(baud, speed) || size == 0 || (stopBits != 1 && stopBits != 2)) {
    portError_ = "Не удалось изменить структуру DCB";
    return false;
  }
  Log("BoudRate: " + std::to_string(baud));
  Log("Parity: " + std::to_string(parity));
  Log("ByteSize: " + std::to_string(byteSize));
  Log("StopBits: " + std::to_string(stopBits));
  cfmakeraw(&tio);
  tio.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS);
  tio.c_cflag |= size | CLOCAL | CREAD;
  if (stopBits == 2) tio.c_cflag |= CSTOPB;
  tio.c_iflag &= ~(IXON | IXOFF | IXANY);
  cfsetispeed(&tio, speed);
  cfsetospeed(&tio, speed);
  if (tcsetattr(fd_, TCSANOW, &tio) != 0) {
    portError_ = "Не удалось изменить настройки порта Can't set new port settings: " +
                 std::to_string(errno);
    return false;
  }
  return true;
}

// Drops RTS and raises it again, which resets the cable's adapter. A line
// without modem-control lines (a pseudo-terminal) has nothing to pulse.
bool TKorvantPort::PulseRTS(int pulseMs) {
  const int rts = TIOCM_RTS;
  bool cleared = false, set = false;
  for (int round = 0; round < 2 && !(cleared && set); ++round) {
    cleared = ioctl(fd_, TIOCMBIC, &rts) == 0;
    if (!cleared && NoModemLines(errno)) {
      Log("Порт без линий управления модемом: RTS не переключается");
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(pulseMs));
    set = ioctl(fd_, TIOCMBIS, &rts) == 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(pulseMs));
  }
  if (!cleared) portError_ = "Не удалось сбросить RTS";
  else if (!set) portError_ = "Не удалось установить RTS";
  return cleared && set;
}

bool TKorvantPort::StartReceiver() {
  if (fd_ < 0) return false;
  receiver_ = std::make_unique<ReceiveDataThread>(fd_);
  if (!receiver_->Start()) {
    receiver_.reset();
    portError_ = "Не удалось запустить поток приёма";
    return false;
  }
  return true;
}

void TKorvantPort::ClosePort() {
  if (receiver_) {
    receiver_->Stop();
    receiver_.reset();
  }
  if (fd_ >= 0) {
    close(fd_);
    fd_ = -1;
    Log("Закрыли порт и остановили поток");
  }
}

std::size_t TKorvantPort::WritePort(std::string_view bytes) {
  std::size_t done = 0;
  while (fd_ >= 0 && done < bytes.size()) {
    ssize_t n = write(fd_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd p{fd_, POLLOUT, 0};
      if (poll(&p, 1, 6000) > 0 && !(p.revents & (POLLERR | POLLHUP | POLLNVAL))) continue;
    }
    break;
  }
  return done;
}

std::string TKorvantPort::TakeData() { return receiver_ ? receiver_->TakeData() : std::string(); }
void TKorvantPort::StartCollect() {
  if (receiver_) receiver_->StartCollect();
}
void TKorvantPort::StopCollect() {
  if (receiver_) receiver_->StopCollect();
}
void TKorvantPort::WaitData(int ms) {
  if (receiver_) receiver_->WaitData(ms);
  else std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}
bool TKorvantPort::LineLost() const { return receiver_ && receiver_->LineLost(); }
