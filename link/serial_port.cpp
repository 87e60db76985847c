/*
 * Drives one tty for the port component. Open locks the device exclusively, starts the event
 * thread, writes the stored settings into termios and purges the driver queues. Sends and reads
 * loop on the non-blocking descriptor, in chunks bounded by free output room or by the bytes
 * waiting, and wait with poll or short sleeps until a time-out measured on the 32-bit tick. Each
 * chunk that moves runs OnSend or OnRead under a lock bit, which GetLockState merges with the
 * linked components' locks. Setters store a value and reapply termios when open; getters read the
 * live line back and fall back to stored values when closed.
 */
#include "link/serial_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>

#include "link/comm_event_thread.h"
#include "platform/clock.h"

// The count wraps every 2^32 ms (about 49.7 days). Callers subtract start from now in uint32_t, so
// a wrap between the two still gives the true time: start 4294967290 and now 5 give 11.
uint32_t CommTickCount() { return static_cast<uint32_t>(MonotonicMs()); }

namespace {

// Pairs a rate in bits per second with the termios constant that selects it.
struct SpeedEntry {
  uint32_t bits;
  speed_t code;
};

// The rates a POSIX line can be set to.
constexpr SpeedEntry kSpeeds[] = {
    {50, B50},         {75, B75},         {110, B110},       {134, B134},     {150, B150},
    {200, B200},       {300, B300},       {600, B600},       {1200, B1200},   {1800, B1800},
    {2400, B2400},     {4800, B4800},     {9600, B9600},     {19200, B19200}, {38400, B38400},
    {57600, B57600},   {115200, B115200}, {230400, B230400},
#ifdef B460800
    {460800, B460800},
#endif
#ifdef B921600
    {921600, B921600},
#endif
};

// Linear search by rate. Any rate missing from the table (14400, for one) gives false, and
// ApplyControlBlock turns that into code 3.
bool SpeedCode(uint32_t bits, speed_t& code) {
  for (const auto& e : kSpeeds)
    if (e.bits == bits) {
      code = e.code;
      return true;
    }
  return false;
}

// Reverse lookup. It returns 0 for a constant not in the table, which BaudRate and BaudValue read
// as "use the stored value".
uint32_t SpeedBits(speed_t code) {
  for (const auto& e : kSpeeds)
    if (e.code == code) return e.bits;
  return 0;
}

// Sets or clears one modem line. A device without modem lines refuses; the
// caller decides whether that matters.
bool ModemLine(int fd, int line, bool high) {
  // The ioctl takes a pointer to a bit mask. TIOCMBIS raises the given lines and TIOCMBIC drops
  // them, leaving the other lines alone.
  int bits = line;
  return ::ioctl(fd, high ? TIOCMBIS : TIOCMBIC, &bits) == 0;
}

// A poll(2) time-out for the given milliseconds; poll takes an int, and a
// negative one would wait for ever.
int PollMs(uint64_t ms) { return static_cast<int>(std::min<uint64_t>(ms, INT32_MAX)); }

// Milliseconds left of a wait that may go one past its time-out (a wait ends
// only when more than the time-out has passed), without 32-bit overflow.
uint64_t LeftMs(uint32_t timeoutMs, uint32_t elapsed) { return uint64_t{timeoutMs} - elapsed + 1; }

// Returns the ready events, or 0 on time-out or on any poll error, EINTR included. Callers then
// loop and check the elapsed time again.
int PollFor(int fd, short events, uint64_t timeoutMs) {
  pollfd p{fd, events, 0};
  int r = ::poll(&p, 1, PollMs(timeoutMs));
  return r > 0 ? p.revents : 0;
}

void SleepMs(uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Clears a lock bit whatever a handler does.
class LockBitGuard {
 public:
  // Bit 1 marks a running OnSend and bit 2 a running OnRead. Because the destructor clears the
  // bit, a handler that throws does not leave the port locked.
  LockBitGuard(uint8_t& bits, uint8_t bit) : bits_(bits), bit_(bit) { bits_ |= bit_; }
  ~LockBitGuard() { bits_ &= static_cast<uint8_t>(~bit_); }

 private:
  uint8_t& bits_;
  uint8_t bit_;
};

}  // namespace

// Each settings object is constructed with this port.
TCustomComm::TCustomComm()
    : FBuffers(std::make_unique<TCommBuffers>(this)),
      FDataControl(std::make_unique<TCommDataControl>(this)),
      FEventChars(std::make_unique<TCommEventChars>(this)),
      FTimeouts(std::make_unique<TCommTimeoutsEx>(this)) {}

// FDestroying is set first so that a dispatch still running on the event thread returns early. The
// thread is destroyed before the descriptor it watches is closed. Links are swapped out under the
// lock and told outside it, so a link's Unlink may call this port's Unlink, which locks
// FHandlerLock, without deadlock.
TCustomComm::~TCustomComm() {
  FDestroying = true;
  if (Opened()) {
    FEventThread.reset();
    CloseDescriptor();
  }
  std::vector<TCommLink*> links;
  {
    std::lock_guard<std::mutex> lock(FHandlerLock);
    links.swap(FLinks);
  }
  for (TCommLink* l : links) l->Unlink(this);
}

bool TCustomComm::Open() {
  if (Opened()) RaiseDeviceError(SDeviceAlreadyOpened, 2);
  // A fresh open starts with no send or read lock held.
  FLockBits = 0;
  // A bare name is looked up under /dev: "ttyUSB0" becomes "/dev/ttyUSB0", and the default "COM2"
  // becomes "/dev/COM2". Any name containing '/' is used as given.
  const std::string path =
      FDeviceName.find('/') == std::string::npos ? "/dev/" + FDeviceName : FDeviceName;
  // O_NONBLOCK keeps open, read and write from blocking, since the loops below do all the waiting.
  // O_NOCTTY keeps the tty from becoming the process's controlling terminal.
  int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) RaiseDeviceError(CannotOpenDeviceText(FDeviceName), 65535);
  // No sharing: an advisory lock keeps out every process that asks (root
  // included), TIOCEXCL every later open that does not.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    // The descriptor is closed before raising, so a device locked by another process leaves this
    // port closed with the same code as a failed open.
    RaiseDeviceError(CannotOpenDeviceText(FDeviceName), 65535);
  }
  ::ioctl(fd, TIOCEXCL);
  // FHandle is set before the event thread and the Apply steps, which all use it. If an Apply step
  // raises, the port therefore stays open.
  FHandle = fd;
  FEventThread = std::make_unique<TCommEventThread>(this);
  ApplyControlBlock();
  ApplyBuffers();
  ApplyTimeouts();
  return true;
}

void TCustomComm::Close() {
  if (!Opened()) RaiseDeviceError(SDeviceNotOpened, 1);
  // Same order as the destructor: stop the event thread, then close the descriptor.
  FEventThread.reset();
  CloseDescriptor();
}

void TCustomComm::CloseDescriptor() {
  // The exclusive mode outlives this descriptor while anyone else holds the
  // tty open; drop it so that the next open works.
  ::ioctl(FHandle, TIOCNXCL);
  ::close(FHandle);
  FHandle = INVALID_HANDLE_VALUE;
}

uint32_t TCustomComm::GetQueueCount(int which) {
  if (!Opened()) RaiseDeviceError(SDeviceNotOpened, 1);
  int n = 0;
  if (which == 0) {
    if (::ioctl(FHandle, FIONREAD, &n) != 0) n = 0;
  } else if (which == 1) {
    if (::ioctl(FHandle, TIOCOUTQ, &n) != 0) n = 0;
  }
  // A failed ioctl or a negative count reads as 0 waiting bytes.
  return n > 0 ? static_cast<uint32_t>(n) : 0;
}

// The free room is FOutputSize minus the bytes already in the driver's output queue, and each
// write takes at most that much. With size 1024, 1000 queued and 100 to send, 24 bytes go out and
// the loop comes round again. The return value counts the bytes written before the time-out,
// possibly fewer than count.
uint32_t TCustomComm::SendWithTimeout(const void* buffer, uint32_t count, uint32_t timeoutMs) {
  if (!Opened()) RaiseDeviceError(SDeviceNotOpened, 1);
  // Bit 0 is set while any OnSend runs, this port's or a linked component's. A send made from
  // inside such a handler therefore raises code 4.
  if (GetLockState() & 1) RaiseDeviceError(SDeviceLockedSend, 4);
  if (count == 0) return 0;
  const auto* p = static_cast<const uint8_t*>(buffer);
  const uint32_t start = CommTickCount();
  uint32_t done = 0;
  while (done < count) {
    // This is signed, so a driver queue larger than the configured size gives a negative room
    // instead of a huge unsigned one.
    const int64_t room = static_cast<int64_t>(FBuffers->FOutputSize) - GetQueueCount(1);
    bool wouldBlock = false;
    bool interrupted = false;
    if (room > 0) {
      const size_t want = static_cast<size_t>(std::min<int64_t>(room, count - done));
      ssize_t n = ::write(FHandle, p + done, want);
      if (n < 0) {
        const int err = errno;
        // Only EAGAIN, EWOULDBLOCK and EINTR count as "try again"; every other errno raises code
        // 11. EAGAIN leads to a poll for POLLOUT; EINTR retries at once.
        if (err != EAGAIN && err != EWOULDBLOCK && err != EINTR) RaiseDeviceErrorErrno(SWriteError, 11);
        wouldBlock = err != EINTR;
        interrupted = err == EINTR;
        n = 0;
      }
      // deOutEmpty is dispatched after every write attempt, including one that wrote nothing.
      DispatchEvents({deOutEmpty});
      if (n > 0) {
        done += static_cast<uint32_t>(n);
        LockBitGuard lock(FLockBits, 1);
        if (OnSend) OnSend(this);
        continue;
      }
    }
    const uint32_t elapsed = CommTickCount() - start;
    // The test is "more than the time-out", so a time-out of 0 still makes one attempt. LeftMs
    // adds 1 so the next check can pass it: timeout 100 with 40 elapsed waits 61 ms, and the next
    // check sees 101 > 100.
    if (elapsed > timeoutMs) break;
    if (interrupted) continue;  // a signal, not the line: try again at once
    const uint64_t left = LeftMs(timeoutMs, elapsed);
    if (wouldBlock)
      PollFor(FHandle, POLLOUT, left);
    else
      SleepMs(static_cast<uint32_t>(std::min<uint64_t>(left, 2)));  // the driver's queue is full: let it drain
  }
  return done;
}

uint32_t TCustomComm::Send(const void* buffer, uint32_t count) {
  return SendWithTimeout(buffer, count, FBuffers->FOutputTimeout);
}

bool TCustomComm::SendByte(uint8_t b) { return Send(&b, 1) == 1; }

// Each read asks for at most what FIONREAD reports, so the non-blocking read does not come back
// empty for lack of data. Between chunks the loop waits in WaitForInput for the time left. Errors
// other than EAGAIN, EWOULDBLOCK and EINTR raise code 10. Bit 1 of the lock state refuses reads
// made from inside OnRead (code 5).
uint32_t TCustomComm::ReadWithTimeout(void* buffer, uint32_t count, uint32_t timeoutMs) {
  if (!Opened()) RaiseDeviceError(SDeviceNotOpened, 1);
  if (GetLockState() & 2) RaiseDeviceError(SDeviceLockedRead, 5);
  if (count == 0) return 0;
  auto* p = static_cast<uint8_t*>(buffer);
  const uint32_t start = CommTickCount();
  uint32_t done = 0;
  while (done < count) {
    const uint32_t queued = GetQueueCount(0);
    if (queued > 0) {
      ssize_t n = ::read(FHandle, p + done, std::min(queued, count - done));
      if (n < 0) {
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
          RaiseDeviceErrorErrno(SReadError, 10);
        n = 0;
      }
      if (n > 0) {
        done += static_cast<uint32_t>(n);
        LockBitGuard lock(FLockBits, 2);
        if (OnRead) OnRead(this);
        continue;
      }
    }
    const uint32_t elapsed = CommTickCount() - start;
    if (elapsed > timeoutMs) break;
    // LeftMs can reach 2^32 (time-out UINT32_MAX, nothing elapsed), which does not fit the
    // uint32_t parameter, hence the clamp.
    WaitForInput(static_cast<uint32_t>(std::min<uint64_t>(LeftMs(timeoutMs, elapsed), UINT32_MAX)));
  }
  return done;
}

uint32_t TCustomComm::Read(void* buffer, uint32_t count) {
  return ReadWithTimeout(buffer, count, FBuffers->FInputTimeout);
}

bool TCustomComm::ReadByte(uint8_t& b) {
  // Reading into a local leaves b untouched when nothing arrived.
  uint8_t got = 0;
  if (Read(&got, 1) != 1) return false;
  b = got;
  return true;
}

// FIONREAD is checked before and after each poll. A poll that ends by time-out (r == 0) or EINTR
// loops back, and the elapsed check then ends the wait. The test here is ">=", unlike the send and
// read loops.
bool TCustomComm::WaitForInput(uint32_t timeoutMs) {
  if (!Opened()) return false;
  const uint32_t start = CommTickCount();
  for (;;) {
    int n = 0;
    if (::ioctl(FHandle, FIONREAD, &n) == 0 && n > 0) return true;
    const uint32_t elapsed = CommTickCount() - start;
    if (elapsed >= timeoutMs) return false;
    pollfd p{FHandle, POLLIN, 0};
    const int r = ::poll(&p, 1, PollMs(timeoutMs - elapsed));
    if (r < 0 && errno != EINTR) return false;
    if (r <= 0) continue;
    if (::ioctl(FHandle, FIONREAD, &n) == 0 && n > 0) return true;
    if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) {
      // Hung up or failed with nothing to read: wait the time out quietly
      // rather than spin on a descriptor that stays ready.
      const uint32_t spent = CommTickCount() - start;
      if (spent < timeoutMs) SleepMs(timeoutMs - spent);
      return false;
    }
    SleepMs(1);  // readable yet empty: do not spin on it
  }
}

bool TCustomComm::SetRTSLine(bool high) {
  if (!Opened()) return false;
  return ModemLine(FHandle, TIOCM_RTS, high);
}

// Returns 3 while closed, the same as both locks held. Otherwise it ORs each linked component's
// Lock into the port's own bits, and stops as soon as both bits are set.
uint8_t TCustomComm::GetLockState() {
  if (!Opened()) return 3;
  uint8_t r = FLockBits;
  for (TCommLink* l : Links()) {
    if (r == 3) break;
    r |= l->Lock;
  }
  return r;
}

std::vector<TCommLink*> TCustomComm::Links() {
  std::lock_guard<std::mutex> lock(FHandlerLock);
  return FLinks;
}

// Events go first to links flagged kBefore, then to the port, then to links flagged kAfter; a link
// with both flags gets them twice. A link removed after the copy was taken may still receive this
// dispatch.
void TCustomComm::DispatchEvents(TDeviceEvents events) {
  if (!Opened() || FDestroying) return;
  // A copy: the event thread dispatches while the owner may link or unlink.
  const std::vector<TCommLink*> links = Links();
  for (TCommLink* l : links)
    if (l->Flags & TCommLink::kBefore) l->DoCommEvent(this, events);
  DoCommEvent(events);
  for (TCommLink* l : links)
    if (l->Flags & TCommLink::kAfter) l->DoCommEvent(this, events);
}

TDeviceEvents TCustomComm::MonitorEvents() const {
  std::lock_guard<std::mutex> lock(FHandlerLock);
  return FMonitorEvents;
}

void TCustomComm::SetMonitorEvents(TDeviceEvents v) {
  std::lock_guard<std::mutex> lock(FHandlerLock);
  FMonitorEvents = v;
}

// deChar or deFlag first reports the current input count through OnData. The handler then receives
// only the events it monitors, and nothing when none of them is monitored. The handler and mask
// are copied under the lock and called outside it, so a handler may replace handlers without
// deadlock.
void TCustomComm::DoCommEvent(TDeviceEvents events) {
  if (events.Contains(deChar) || events.Contains(deFlag)) DoData(GetQueueCount(0));
  TCommEvent handler;
  TDeviceEvents monitored;
  {
    std::lock_guard<std::mutex> lock(FHandlerLock);
    handler = FOnCommEvent;
    monitored = FMonitorEvents;
  }
  const TDeviceEvents wanted = events & monitored;
  if (handler && !wanted.Empty()) handler(this, wanted);
}

void TCustomComm::DoData(uint32_t received) {
  TDataEvent handler;
  {
    std::lock_guard<std::mutex> lock(FHandlerLock);
    handler = FOnData;
  }
  if (handler) handler(this, received);
}

// FEventThread exists only between Open and Close, so Refresh is called only while the port is
// open.
void TCustomComm::SetOnCommEvent(TCommEvent h) {
  {
    std::lock_guard<std::mutex> lock(FHandlerLock);
    FOnCommEvent = std::move(h);
  }
  if (FEventThread) FEventThread->Refresh();
}

void TCustomComm::SetOnData(TDataEvent h) {
  {
    std::lock_guard<std::mutex> lock(FHandlerLock);
    FOnData = std::move(h);
  }
  if (FEventThread) FEventThread->Refresh();
}

bool TCustomComm::Listening() {
  std::lock_guard<std::mutex> lock(FHandlerLock);
  return FOnCommEvent || FOnData || !FLinks.empty();
}

// A link already in the list is not added twice.
void TCustomComm::Link(TCommLink* link) {
  {
    std::lock_guard<std::mutex> lock(FHandlerLock);
    if (std::find(FLinks.begin(), FLinks.end(), link) == FLinks.end()) FLinks.push_back(link);
  }
  if (FEventThread) FEventThread->Refresh();
}

// Every entry for the link is removed; unlike Link, this does not refresh the event thread.
void TCustomComm::Unlink(TCommLink* link) {
  std::lock_guard<std::mutex> lock(FHandlerLock);
  FLinks.erase(std::remove(FLinks.begin(), FLinks.end(), link), FLinks.end());
}

// ---- applying the settings to the device ----

void TCustomComm::ApplyControlBlock() {
  // Reading the current termios first keeps any field this function does not set. A failure raises
  // code 3 before anything is changed.
  termios tio{};
  if (::tcgetattr(FHandle, &tio) != 0) RaiseDeviceError(SUpdateDCBError, 3);
  // Raw bytes both ways: no echo, no line editing, no translation.
  tio.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL |
                                        IXON | IXOFF | IXANY | INPCK);
  tio.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  tio.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  // Size, parity, stop bits and hardware flow are cleared so that the switches below set each of
  // them from scratch.
  tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB);
#ifdef CRTSCTS
  tio.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS);
#endif
#ifdef CMSPAR
  tio.c_cflag &= ~static_cast<tcflag_t>(CMSPAR);
#endif
  // CREAD enables the receiver. CLOCAL makes the line ignore the modem status lines, so a missing
  // carrier does not block I/O.
  tio.c_cflag |= CREAD | CLOCAL;
  tio.c_cc[VMIN] = 1;
  tio.c_cc[VTIME] = 0;

  speed_t speed;
  // An unlisted rate raises code 3 before tcsetattr, so the device keeps its previous settings.
  if (!SpeedCode(FBaudValue, speed)) RaiseDeviceError(SUpdateDCBError, 3);
  ::cfsetispeed(&tio, speed);
  ::cfsetospeed(&tio, speed);

  const TCommDataControl& dc = *FDataControl;
  switch (dc.FDataBits) {
    case db5: tio.c_cflag |= CS5; break;
    case db6: tio.c_cflag |= CS6; break;
    case db7: tio.c_cflag |= CS7; break;
    case db8: tio.c_cflag |= CS8; break;
    default: RaiseDeviceError(SUpdateDCBError, 3);
  }
  switch (dc.FParity) {
    case paNone: break;
    case paOdd: tio.c_cflag |= PARENB | PARODD; break;
    case paEven: tio.c_cflag |= PARENB; break;
#ifdef CMSPAR
    case paMark: tio.c_cflag |= PARENB | PARODD | CMSPAR; break;
    case paSpace: tio.c_cflag |= PARENB | CMSPAR; break;
#endif
    // Mark and space parity exist only where CMSPAR is defined; elsewhere they fall to the default
    // and raise code 3.
    default: RaiseDeviceError(SUpdateDCBError, 3);
  }
  switch (dc.FStopBits) {
    case sb1: break;
    case sb2: tio.c_cflag |= CSTOPB; break;
    // One and a half stop bits exist only with 5 data bits, where the
    // two-stop-bit setting gives them.
    case sb1p5:
      if (dc.FDataBits != db5) RaiseDeviceError(SUpdateDCBError, 3);
      tio.c_cflag |= CSTOPB;
      break;
  }
  if (FOptions.Contains(coParityCheck)) tio.c_iflag |= INPCK;
  // IXOFF makes the driver send XOFF/XON when its input fills (fsInX); IXON makes it obey them on
  // output (fsOutX).
  if (FXOnXOffSettings.Contains(fsInX)) tio.c_iflag |= IXOFF;
  if (FXOnXOffSettings.Contains(fsOutX)) tio.c_iflag |= IXON;
#ifdef CRTSCTS
  // Either CTS watching or the RTS handshake turns on the single CRTSCTS flag.
  if (FRTSSettings.Contains(fsCTSOut) || FRTSSettings.Contains(fsRTSHandshake)) tio.c_cflag |= CRTSCTS;
#endif
  // Event characters 0 and 1 become the XON and XOFF characters.
  tio.c_cc[VSTART] = FEventChars->FChars[0];
  tio.c_cc[VSTOP] = FEventChars->FChars[1];
  if (::tcsetattr(FHandle, TCSANOW, &tio) != 0) RaiseDeviceError(SUpdateDCBError, 3);

  // DTR and RTS follow their control settings. A device without modem lines
  // (a pseudo-terminal) refuses, which is no failure.
  const bool dtr = FDTRSettings.Contains(fsDTREnabled) || FDTRSettings.Contains(fsDTRHandshake) ||
                   FOptions.Contains(coLeaveDTROpen);
  const bool rts = FRTSSettings.Contains(fsRTSEnabled) || FRTSSettings.Contains(fsRTSHandshake);
  // The results are ignored: a device without modem lines refuses these requests.
  ModemLine(FHandle, TIOCM_DTR, dtr);
  ModemLine(FHandle, TIOCM_RTS, rts);
}

// Open calls this too, so bytes queued before the port opened are discarded.
void TCustomComm::ApplyBuffers() {
  // The queue sizes bound what Send puts into the driver; the driver's own
  // queues are fixed. Both queues are purged as on every buffer change.
  ::tcflush(FHandle, TCIOFLUSH);
}

void TCustomComm::ApplyTimeouts() {
  // Reads and writes wait with their own time-outs; nothing to give the driver.
}

// False when the port is closed or tcgetattr fails; callers then report stored values.
bool TCustomComm::ReadLiveLine(termios& tio) const {
  return Opened() && ::tcgetattr(FHandle, &tio) == 0;
}

// ---- settings ----

TBaudRate TCustomComm::BaudRate() const {
  // brCustom always returns the stored value. Otherwise the live output speed is matched against
  // the first 15 entries of kBaudRateTable, and a live rate outside them reports brCustom.
  termios tio;
  if (FBaudRate == brCustom || !ReadLiveLine(tio)) return FBaudRate;
  const uint32_t live = SpeedBits(::cfgetospeed(&tio));
  if (live == 0) return FBaudRate;
  for (int i = 0; i < 15; ++i)
    if (kBaudRateTable[i] == live) return static_cast<TBaudRate>(i);
  return brCustom;
}

void TCustomComm::SetBaudRate(TBaudRate v) {
  if (v == FBaudRate) return;
  FBaudRate = v;
  // Changing to brCustom keeps the current FBaudValue; any other rate loads its value from the
  // table.
  if (v != brCustom) FBaudValue = kBaudRateTable[v];
  if (Opened()) ApplyControlBlock();
}

uint32_t TCustomComm::BaudValue() const {
  termios tio;
  if (!ReadLiveLine(tio)) return FBaudValue;
  const uint32_t live = SpeedBits(::cfgetospeed(&tio));
  return live != 0 ? live : FBaudValue;
}

void TCustomComm::SetBaudValue(uint32_t v) {
  // Ignored unless BaudRate is brCustom, so a table rate cannot be overridden by a value.
  if (FBaudRate != brCustom) return;
  if (v == FBaudValue) return;
  FBaudValue = v;
  if (Opened()) ApplyControlBlock();
}

void TCustomComm::SetDeviceName(const std::string& v) {
  if (Opened() || v == FDeviceName) return;
  FDeviceName = v;
}

TDTRSettings TCustomComm::DTRSettings() const { return FDTRSettings; }

// With CRTSCTS off, only fsRTSEnabled survives. With it on and no handshake stored, both are
// reported. Stored {fsCTSOut} with the flag on reports {fsCTSOut}; stored {} with the flag on
// reports {fsCTSOut, fsRTSHandshake}.
TRTSSettings TCustomComm::RTSSettings() const {
  termios tio;
  if (!ReadLiveLine(tio)) return FRTSSettings;
  TRTSSettings live = FRTSSettings;
#ifdef CRTSCTS
  // One line flag carries both the CTS watch and the RTS handshake: while it
  // is on, the stored choice of the two stands (both when neither is stored).
  const TRTSSettings handshake{fsCTSOut, fsRTSHandshake};
  if (!(tio.c_cflag & CRTSCTS))
    live = live & TRTSSettings{fsRTSEnabled};
  else if ((live & handshake).Empty())
    live = live | handshake;
#endif
  return live;
}

// While open, the result comes only from the live IXOFF and IXON flags, not from the stored set.
TXOnXOffSettings TCustomComm::XOnXOffSettings() const {
  termios tio;
  if (!ReadLiveLine(tio)) return FXOnXOffSettings;
  TXOnXOffSettings live;
  if (tio.c_iflag & IXOFF) live.Include(fsInX);
  if (tio.c_iflag & IXON) live.Include(fsOutX);
  return live;
}

// Only coParityCheck is read from the line (INPCK); the other options are the stored ones.
TCommOptions TCustomComm::Options() const {
  termios tio;
  if (!ReadLiveLine(tio)) return FOptions;
  TCommOptions live = FOptions;
  live.Exclude(coParityCheck);
  if (tio.c_iflag & INPCK) live.Include(coParityCheck);
  return live;
}

// A preset overwrites all three settings sets, and fcCustom leaves them as they are.
// coLeaveDTROpen then forces DTR enabled with no handshake.
void TCustomComm::ApplyFlowPreset() {
  switch (FFlowControl) {
    case fcNone:
      FRTSSettings = {};
      FDTRSettings = {};
      FXOnXOffSettings = {};
      break;
    case fcRtsCts:
      FRTSSettings = {fsCTSOut, fsRTSHandshake};
      FDTRSettings = {fsDTREnabled};
      FXOnXOffSettings = {};
      break;
    case fcDtrDsr:
      FRTSSettings = {fsRTSEnabled};
      FDTRSettings = {fsDSROut, fsDTREnabled};
      FXOnXOffSettings = {};
      break;
    case fcSoftware:
      FRTSSettings = {};
      FDTRSettings = {fsDTREnabled};
      FXOnXOffSettings = {fsInX, fsOutX};
      break;
    case fcCustom:
      return;
  }
  if (FOptions.Contains(coLeaveDTROpen)) FDTRSettings.Include(fsDTREnabled).Exclude(fsDTRHandshake);
}

void TCustomComm::SetFlowControl(TFlowControl v) {
  // The choice is stored even when unchanged. fcCustom keeps the current settings, so they become
  // the starting point for custom edits.
  FFlowControl = v;
  if (v == fcCustom) return;
  ApplyFlowPreset();
  if (Opened()) ApplyControlBlock();
}

// DTR enabled and DTR handshake exclude each other; when both are asked for, the one not stored
// before wins. Stored {fsDTRHandshake} with a request for {fsDTREnabled, fsDTRHandshake} gives
// {fsDTREnabled}.
TDTRSettings TCustomComm::AdjustDTR(TDTRSettings v) const {
  if (FOptions.Contains(coLeaveDTROpen)) v.Include(fsDTREnabled).Exclude(fsDTRHandshake);
  if (v.Contains(fsDTREnabled) && v.Contains(fsDTRHandshake)) {
    if (FDTRSettings.Contains(fsDTRHandshake))
      v.Exclude(fsDTRHandshake);
    else
      v.Exclude(fsDTREnabled);
  }
  return v;
}

void TCustomComm::SetDTRSettings(TDTRSettings v) {
  if (FFlowControl != fcCustom) return;
  v = AdjustDTR(v);
  if (v == FDTRSettings) return;
  FDTRSettings = v;
  if (Opened()) ApplyControlBlock();
}

void TCustomComm::SetRTSSettings(TRTSSettings v) {
  if (FFlowControl != fcCustom || v == FRTSSettings) return;
  FRTSSettings = v;
  if (Opened()) ApplyControlBlock();
}

void TCustomComm::SetXOnXOffSettings(TXOnXOffSettings v) {
  if (FFlowControl != fcCustom || v == FXOnXOffSettings) return;
  FXOnXOffSettings = v;
  if (Opened()) ApplyControlBlock();
}

// coLeaveDTROpen cannot change while open; the stored state of that bit is kept. While closed, the
// preset is reapplied so a change to coLeaveDTROpen reaches the DTR settings (except with
// fcCustom).
void TCustomComm::SetOptions(TCommOptions v) {
  if (Opened()) {
    if (FOptions.Contains(coLeaveDTROpen))
      v.Include(coLeaveDTROpen);
    else
      v.Exclude(coLeaveDTROpen);
  }
  if (v == FOptions) return;
  FOptions = v;
  if (Opened())
    ApplyControlBlock();
  else
    ApplyFlowPreset();
}
