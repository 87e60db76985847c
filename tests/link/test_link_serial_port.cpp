// The serial component over a real pseudo-terminal.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <termios.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>

#include "link/serial_port.h"
#include "platform/clock.h"
#include "pty_pair.h"

using namespace std::chrono_literals;

namespace {

// Runs f and returns the code of any EDeviceError it throws, or 0 when nothing is thrown; no
// expected code in these tests is 0, so a call that wrongly succeeds shows up as a mismatch. Other
// exception types are not caught and fail the test.
int32_t CodeOf(const std::function<void()>& f, std::string* message = nullptr) {
  try {
    f();
  } catch (const EDeviceError& e) {
    if (message) *message = e.what();
    return e.ErrorCode();
  }
  return 0;
}

// Each test gets its own pseudo-terminal pair and a closed TXComm aimed at its slave side, so
// every test opens the port itself. pty is declared before comm, so comm is destroyed first and an
// open port is closed before its pseudo-terminal goes away.
class SerialPortTest : public ::testing::Test {
 protected:
  void SetUp() override { comm.SetDeviceName(pty.SlavePath()); }
  PtyPair pty;
  TXComm comm;
};

// A second Open raises code 2 but leaves the first opening in place; after Close the handle is
// INVALID_HANDLE_VALUE and a second Close raises code 1.
TEST_F(SerialPortTest, OpenTwiceRaisesCode2AndStaysOpen_CloseTwiceRaisesCode1) {
  ASSERT_TRUE(comm.Open());
  std::string msg;
  EXPECT_EQ(CodeOf([&] { comm.Open(); }, &msg), 2);
  EXPECT_EQ(msg, "Device is allready opened.");
  EXPECT_TRUE(comm.Opened());
  comm.Close();
  EXPECT_EQ(comm.Handle(), INVALID_HANDLE_VALUE);
  EXPECT_EQ(CodeOf([&] { comm.Close(); }, &msg), 1);
  EXPECT_EQ(msg, "Device not opened.");
}

// The error text keeps the name as it was given, even when a bare name is looked up under /dev.
TEST_F(SerialPortTest, MissingDeviceRaises65535WithItsNameAndStaysClosed) {
  comm.SetDeviceName("/dev/no-such-serial-device");
  std::string msg;
  EXPECT_EQ(CodeOf([&] { comm.Open(); }, &msg), 65535);
  EXPECT_EQ(msg, "Cannot open device /dev/no-such-serial-device");
  EXPECT_FALSE(comm.Opened());
  comm.SetDeviceName("ttyNoSuchPort");  // a bare name is looked up under /dev
  EXPECT_EQ(CodeOf([&] { comm.Open(); }, &msg), 65535);
  EXPECT_EQ(msg, "Cannot open device ttyNoSuchPort");
}

// While one TXComm holds the device, a second one on the same path is refused with 65535; once the
// first closes, the second opens.
TEST_F(SerialPortTest, DeviceIsHeldExclusivelyAndFreeAgainAfterClose) {
  ASSERT_TRUE(comm.Open());
  TXComm other;
  other.SetDeviceName(pty.SlavePath());
  EXPECT_EQ(CodeOf([&] { other.Open(); }), 65535);
  comm.Close();
  EXPECT_TRUE(other.Open());
}

// Even zero-byte transfers and queue counts raise code 1 on a closed port, so the closed check
// comes before any zero-count shortcut. A closed port reports lock state 3.
TEST_F(SerialPortTest, ClosedPortRefusesTransfersAndQueueCountsEvenForZeroBytes) {
  uint8_t b = 0;
  EXPECT_EQ(CodeOf([&] { comm.ReadWithTimeout(&b, 0, 10); }), 1);
  EXPECT_EQ(CodeOf([&] { comm.SendWithTimeout(&b, 0, 10); }), 1);
  EXPECT_EQ(CodeOf([&] { comm.GetQueueCount(0); }), 1);
  EXPECT_EQ(comm.GetLockState(), 3);
}

// The byte written first must still be queued afterwards: a zero-count read takes nothing, and a
// zero-count send puts nothing on the line, as the empty 50 ms read on the pty shows.
TEST_F(SerialPortTest, ZeroCountTransfersReturnAtOnceWithoutTouchingTheLine) {
  ASSERT_TRUE(comm.Open());
  pty.Write("X");
  uint8_t b = 0;
  EXPECT_EQ(comm.ReadWithTimeout(&b, 0, 1000), 0u);
  EXPECT_EQ(comm.SendWithTimeout(&b, 0, 1000), 0u);
  EXPECT_TRUE(comm.WaitForInput(1000));
  EXPECT_EQ(comm.GetQueueCount(0), 1u);  // the waiting byte was left alone
  EXPECT_EQ(pty.Read(50ms), "");
}

TEST_F(SerialPortTest, BytesTravelBothWaysAndQueueCountsReportThem) {
  ASSERT_TRUE(comm.Open());
  const std::string out = "+VER\r\n";
  EXPECT_EQ(comm.Send(out.data(), out.size()), out.size());
  EXPECT_EQ(pty.Read(500ms, "\r\n"), out);

  // NUL and 0xFF are included to show that this layer passes raw bytes through unchanged.
  pty.Write(std::string("OK\0\xFF", 4));
  ASSERT_TRUE(comm.WaitForInput(1000));
  // The write may land in more than one piece.
  for (int i = 0; i < 2000 && comm.GetQueueCount(0) < 4; ++i) std::this_thread::sleep_for(5ms);
  EXPECT_EQ(comm.GetQueueCount(0), 4u);
  // Queue index 2 reads 0 while four input bytes wait, so it does not count the input queue.
  EXPECT_EQ(comm.GetQueueCount(2), 0u);
  char in[8] = {};
  EXPECT_EQ(comm.Read(in, 8), 4u);  // the rest did not come within the time-out
  EXPECT_EQ(std::string(in, 4), std::string("OK\0\xFF", 4));
}

// With a 40 ms input time-out on a silent line, ReadByte returns false no sooner than 40 ms and
// leaves b at the value it held before.
TEST_F(SerialPortTest, ReadByteOnSilentLineWaitsItsTimeoutAndLeavesTheByte) {
  ASSERT_TRUE(comm.Open());
  comm.Buffers().SetInputTimeout(40);
  uint8_t b = 0x5A;
  const uint64_t start = MonotonicMs();
  EXPECT_FALSE(comm.ReadByte(b));
  EXPECT_GE(MonotonicMs() - start, 40u);
  EXPECT_EQ(b, 0x5A);
}

// The 5 s time-out is a limit, not a wait: the read returns 2 once "AB" arrives, about 30 ms in.
TEST_F(SerialPortTest, ReadEndsEarlyOnceItsBytesArrive) {
  ASSERT_TRUE(comm.Open());
  std::thread peer([&] {
    std::this_thread::sleep_for(30ms);
    pty.Write("AB");
  });
  char in[2];
  EXPECT_EQ(comm.ReadWithTimeout(in, 2, 5000), 2u);
  peer.join();
}

// Input sizes are clamped to 128..4096 from the default 2048: 100 becomes 128 and 10000 becomes
// 4096. An output size of 0 becomes 128.
TEST_F(SerialPortTest, BufferSizesAreClampedOnChange) {
  EXPECT_EQ(comm.Buffers().InputSize(), 2048);
  comm.Buffers().SetInputSize(100);
  EXPECT_EQ(comm.Buffers().InputSize(), 128);
  comm.Buffers().SetInputSize(10000);
  EXPECT_EQ(comm.Buffers().InputSize(), 4096);
  comm.Buffers().SetOutputSize(0);
  EXPECT_EQ(comm.Buffers().OutputSize(), 128);
}

// Before the port is opened, BaudValue follows the chosen rate and defaults to 9600. While it is
// open, BaudRate and BaudValue are read from the live line.
TEST_F(SerialPortTest, BaudRateAndBaudValue) {
  comm.SetBaudValue(1234);  // ignored unless the rate is custom
  EXPECT_EQ(comm.BaudValue(), 9600u);
  comm.SetBaudRate(br19200);
  EXPECT_EQ(comm.BaudValue(), 19200u);
  ASSERT_TRUE(comm.Open());
  termios tio;
  ASSERT_EQ(tcgetattr(comm.Handle(), &tio), 0);
  EXPECT_EQ(cfgetospeed(&tio), static_cast<speed_t>(B19200));
  EXPECT_EQ(comm.BaudRate(), br19200);

  // A live rate outside the rate table reads as custom.
  cfsetispeed(&tio, B230400);
  cfsetospeed(&tio, B230400);
  ASSERT_EQ(tcsetattr(comm.Handle(), TCSANOW, &tio), 0);
  EXPECT_EQ(comm.BaudRate(), brCustom);
  EXPECT_EQ(comm.BaudValue(), 230400u);

  // A rate the line cannot run at is refused; the port stays open.
  std::string msg;
  // br14400 is refused with code 3 by the pseudo-terminal, yet the port is not closed.
  EXPECT_EQ(CodeOf([&] { comm.SetBaudRate(br14400); }, &msg), 3);
  EXPECT_EQ(msg, "Unable to update device control block.");
  EXPECT_TRUE(comm.Opened());
}

// Each setting reaches the open device at once: two stop bits set CSTOPB, the XON char lands in
// VSTART, and software flow control sets both IXON and IXOFF. The data bits stay at 8.
TEST_F(SerialPortTest, SettingsReachTheOpenDevice) {
  ASSERT_TRUE(comm.Open());
  TCommDataControl format;
  format.SetStopBits(sb2);
  comm.SetDataControl(format);
  termios tio;
  ASSERT_EQ(tcgetattr(comm.Handle(), &tio), 0);
  EXPECT_TRUE(tio.c_cflag & CSTOPB);
  EXPECT_EQ(comm.DataControl().StopBits(), sb2);
  EXPECT_EQ(comm.DataControl().DataBits(), db8);

  comm.EventChars().SetXonChar(0x12);
  ASSERT_EQ(tcgetattr(comm.Handle(), &tio), 0);
  EXPECT_EQ(tio.c_cc[VSTART], 0x12);
  EXPECT_EQ(comm.EventChars().XonChar(), 0x12);

  comm.SetFlowControl(fcSoftware);
  ASSERT_EQ(tcgetattr(comm.Handle(), &tio), 0);
  EXPECT_TRUE(tio.c_iflag & IXON);
  EXPECT_TRUE(tio.c_iflag & IXOFF);
  EXPECT_EQ(comm.XOnXOffSettings(), (TXOnXOffSettings{fsInX, fsOutX}));
}

TEST_F(SerialPortTest, RefusedLineFormatRaisesCode3AndLeavesThePortOpen) {
  ASSERT_TRUE(comm.Open());
  // A pseudo-terminal carries 8 data bits only; one and a half stop bits need 5.
  for (auto change : {std::function<void()>([&] { comm.DataControl().SetDataBits(db7); }),
                      std::function<void()>([&] { comm.DataControl().SetStopBits(sb1p5); })}) {
    std::string msg;
    // Each refused change is checked on its own, and the port must still be open after each one.
    EXPECT_EQ(CodeOf(change, &msg), 3);
    EXPECT_EQ(msg, "Unable to update device control block.");
    EXPECT_TRUE(comm.Opened());
  }
}

// A refusal while opening raises code 3 but leaves the device open, so the owner has to Close
// before retrying; an Open without that Close would raise code 2.
TEST_F(SerialPortTest, SettingRefusedWhileOpeningLeavesThePortOpenForItsOwnerToClose) {
  comm.SetBaudRate(br56000);  // in the rate table, but no line runs at it
  std::string msg;
  EXPECT_EQ(CodeOf([&] { comm.Open(); }, &msg), 3);
  EXPECT_EQ(msg, "Unable to update device control block.");
  EXPECT_TRUE(comm.Opened());
  comm.Close();
  comm.SetBaudRate(br57600);
  EXPECT_TRUE(comm.Open());
}

// A rename while the port is open is ignored, and the opened path is kept.
TEST_F(SerialPortTest, DeviceNameIsKeptWhileOpen) {
  ASSERT_TRUE(comm.Open());
  comm.SetDeviceName("ttyS7");
  EXPECT_EQ(comm.DeviceName(), pty.SlavePath());
}

// The presets fill the RTS and DTR sets; with any preset in force, a direct Set of a set is
// ignored.
TEST(SerialPortSettings, FlowControlPresetsAndDtrRules) {
  TXComm comm;
  comm.SetFlowControl(fcRtsCts);
  EXPECT_EQ(comm.RTSSettings(), (TRTSSettings{fsCTSOut, fsRTSHandshake}));
  EXPECT_EQ(comm.DTRSettings(), (TDTRSettings{fsDTREnabled}));
  comm.SetFlowControl(fcDtrDsr);
  EXPECT_EQ(comm.RTSSettings(), (TRTSSettings{fsRTSEnabled}));
  EXPECT_EQ(comm.DTRSettings(), (TDTRSettings{fsDSROut, fsDTREnabled}));

  // The three sets change only with custom flow control.
  comm.SetRTSSettings({});
  EXPECT_EQ(comm.RTSSettings(), (TRTSSettings{fsRTSEnabled}));
  comm.SetFlowControl(fcCustom);
  comm.SetRTSSettings({});
  EXPECT_TRUE(comm.RTSSettings().Empty());

  // Enabled and handshake together: handshake wins unless it was already set.
  comm.SetDTRSettings({fsDTREnabled, fsDTRHandshake});
  EXPECT_EQ(comm.DTRSettings(), (TDTRSettings{fsDTRHandshake}));
  comm.SetDTRSettings({fsDTREnabled, fsDTRHandshake});
  EXPECT_EQ(comm.DTRSettings(), (TDTRSettings{fsDTREnabled}));

  // Leave-DTR-open forces DTR on over a preset.
  comm.SetFlowControl(fcNone);
  comm.SetOptions({coLeaveDTROpen});
  EXPECT_EQ(comm.DTRSettings(), (TDTRSettings{fsDTREnabled}));
}

// The fixture's comm can open the device only because the destructor released it, since the device
// is held exclusively.
TEST_F(SerialPortTest, DestroyingAnOpenPortClosesIt) {
  {
    TXComm scoped;
    scoped.SetDeviceName(pty.SlavePath());
    ASSERT_TRUE(scoped.Open());
  }
  EXPECT_TRUE(comm.Open());
}

// With synchronisation off, the handler runs on the event thread, so the count is atomic. The test
// waits until a report shows all five bytes.
TEST_F(SerialPortTest, EventThreadReportsArrivingInputToItsHandler) {
  comm.SetSynchronize(false);
  ASSERT_TRUE(comm.Open());
  std::atomic<uint32_t> received{0};
  comm.SetOnData([&](TCustomComm*, uint32_t n) { received = n; });
  pty.Write("12345");
  // The bytes may land in more than one piece; each report gives the whole queue.
  for (int i = 0; i < 2000 && received != 5; ++i) std::this_thread::sleep_for(5ms);
  EXPECT_EQ(received, 5u);
  comm.Close();  // stops the thread while input is still unread
}

// ReadByte triggers OnRead, and a read from inside that handler is refused with code 5. The outer
// read still returns its byte, and the lock is released afterwards (state 0).
TEST_F(SerialPortTest, ReadingFromInsideOnReadIsRefused) {
  ASSERT_TRUE(comm.Open());
  int32_t inner = 0;
  comm.OnRead = [&](TCustomComm* c) {
    uint8_t b;
    inner = CodeOf([&] { c->ReadByte(b); });
  };
  pty.Write("A");
  uint8_t b;
  comm.Buffers().SetInputTimeout(500);
  EXPECT_TRUE(comm.ReadByte(b));
  EXPECT_EQ(inner, 5);
  EXPECT_EQ(comm.GetLockState(), 0);
}

// Only the outer 'A' reaches the line; the inner send is refused with code 4, and the lock is free
// again afterwards.
TEST_F(SerialPortTest, SendingFromInsideOnSendIsRefused) {
  ASSERT_TRUE(comm.Open());
  int32_t inner = 0;
  std::string msg;
  comm.OnSend = [&](TCustomComm* c) { inner = CodeOf([&] { c->SendByte('B'); }, &msg); };
  EXPECT_TRUE(comm.SendByte('A'));
  EXPECT_EQ(inner, 4);
  EXPECT_EQ(msg, "Device locked. Cannot perform send operations.");
  EXPECT_EQ(pty.Read(100ms), "A");
  EXPECT_EQ(comm.GetLockState(), 0);
}

// A linked component: records the events it gets and may hold a lock.
struct RecordingLink : TCommLink {
  // Flags belongs to the base TCommLink, so it is set in the body. order_ refers to the caller's
  // vector, which must outlive the link.
  RecordingLink(uint8_t flags, std::vector<std::string>& order, const char* name)
      : order_(order), name_(name) {
    Flags = flags;
  }
  void DoCommEvent(TCustomComm*, TDeviceEvents) override { order_.push_back(name_); }
  void Unlink(TCustomComm*) override { unlinked = true; }
  std::vector<std::string>& order_;
  const char* name_;
  bool unlinked = false;
};

// The event order follows the links' flags, not the order of linking: "after" is linked first but
// still runs last. A link's Lock shows in the port's lock state; Lock values 1 and 2 read together
// as 3. Leaving the scope destroys the port, which unlinks both links.
TEST_F(SerialPortTest, LinkedComponentsShareTheLockAndGetEventsAroundThePort) {
  std::vector<std::string> order;
  RecordingLink before(TCommLink::kBefore, order, "before");
  RecordingLink after(TCommLink::kAfter, order, "after");
  {
    TXComm port;
    port.SetDeviceName(pty.SlavePath());
    port.SetSynchronize(false);
    port.SetOnCommEvent([&](TCustomComm*, TDeviceEvents) { order.push_back("port"); });
    port.Link(&after);
    port.Link(&before);
    ASSERT_TRUE(port.Open());
    port.DispatchEvents({deOutEmpty});
    EXPECT_EQ(order, (std::vector<std::string>{"before", "port", "after"}));

    before.Lock = 1;
    EXPECT_EQ(port.GetLockState(), 1);
    uint8_t b = 0;
    EXPECT_EQ(CodeOf([&] { port.SendByte('A'); }), 4);
    after.Lock = 2;
    EXPECT_EQ(port.GetLockState(), 3);
    EXPECT_EQ(CodeOf([&] { port.ReadByte(b); }), 5);
  }
  EXPECT_TRUE(before.unlinked);
  EXPECT_TRUE(after.unlinked);
}

// With custom flow control and only fsCTSOut stored, opening sets CRTSCTS on the line.
TEST_F(SerialPortTest, LiveRtsSettingsKeepTheStoredHandshakeChoice) {
  comm.SetFlowControl(fcCustom);
  comm.SetRTSSettings({fsCTSOut});
  ASSERT_TRUE(comm.Open());
  termios tio;
  ASSERT_EQ(tcgetattr(comm.Handle(), &tio), 0);
  ASSERT_TRUE(tio.c_cflag & CRTSCTS);
  EXPECT_EQ(comm.RTSSettings(), (TRTSSettings{fsCTSOut}));

  // The line's flag turned off behind the port's back reads as no handshake.
  tio.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS);
  ASSERT_EQ(tcsetattr(comm.Handle(), TCSANOW, &tio), 0);
  EXPECT_TRUE(comm.RTSSettings().Empty());
}

// Open descriptors are counted by probing 0..1023 with F_GETFD. Refused opens, whether the device
// is busy or missing, must leave the count unchanged. Close frees three: the device plus the two
// ends of the event thread's pipe.
TEST_F(SerialPortTest, RefusedOpensLeaveNoDescriptorBehind) {
  auto openDescriptors = [] {
    int n = 0;
    for (int fd = 0; fd < 1024; ++fd)
      if (fcntl(fd, F_GETFD) != -1) ++n;
    return n;
  };
  ASSERT_TRUE(comm.Open());
  const int before = openDescriptors();
  for (int i = 0; i < 5; ++i) {
    TXComm other;
    other.SetDeviceName(pty.SlavePath());
    EXPECT_EQ(CodeOf([&] { other.Open(); }), 65535);  // held by comm
    other.SetDeviceName("/dev/no-such-serial-device");
    EXPECT_EQ(CodeOf([&] { other.Open(); }), 65535);
  }
  EXPECT_EQ(openDescriptors(), before);
  comm.Close();
  EXPECT_EQ(openDescriptors(), before - 3);  // the device and the event thread's pipe
}

// The suffix gives the errno number and its system text: EIO is 5, "Input/output error".
TEST(DeviceErrorText, ErrnoSuffix) {
  EXPECT_EQ(DeviceErrorErrnoText("Unable to read from port.", EIO),
            "Unable to read from port. (errno 5: Input/output error)");
}

}  // namespace

namespace {

// After the master side closes, WaitForInput runs its full 60 ms (59 allows for clock rounding).
// ReadByte simply fails, SendByte raises code 11 with an errno suffix, and the port stays open.
TEST_F(SerialPortTest, HungUpLineTimesOutOnWaitsAndFailsWritesWithCode11) {
  ASSERT_TRUE(comm.Open());
  pty.CloseMaster();
  const uint64_t start = MonotonicMs();
  EXPECT_FALSE(comm.WaitForInput(60));
  EXPECT_GE(MonotonicMs() - start, 59u);
  comm.Buffers().SetInputTimeout(20);
  uint8_t b = 0;
  EXPECT_FALSE(comm.ReadByte(b));
  std::string msg;
  EXPECT_EQ(CodeOf([&] { comm.SendByte('A'); }, &msg), 11);
  // rfind from position 0 returning 0 checks only that the message starts with this prefix; the
  // errno detail that follows may vary.
  EXPECT_EQ(msg.rfind("Unable to write to port. (errno ", 0), 0u) << msg;
  EXPECT_TRUE(comm.Opened());
}

}  // namespace
