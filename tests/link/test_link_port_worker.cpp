// The port worker over a real pseudo-terminal; the test plays the panel.
#include <gtest/gtest.h>
#include <termios.h>

#include <atomic>
#include <thread>

#include "line_fixture.h"
#include "link/panel_refusal.h"
#include "platform/clock.h"

namespace {

class PortWorkerTest : public LineTest {
 protected:
  std::string Available(const std::string& bytes) {
    pty.Write(bytes);
    // ReadAvailable cleans what is there at once: let the whole write land.
    const uint64_t end = MonotonicMs() + 10000;
    while (port->Comm()->GetQueueCount(0) < bytes.size() && MonotonicMs() < end)
      std::this_thread::sleep_for(1ms);
    std::string s;
    port->ReadAvailable(s);
    return s;
  }
};

TEST_F(PortWorkerTest, ReadAvailableCleansWhatArrived) {
  struct Case {
    std::string line;
    std::string text;
  } cases[] = {
      {std::string("AB\0NOK\xFF" "CD", 9), "ABCD"},  // 0 and 255 dropped, "NOK" cut out
      {"NNOKOK", ""},                               // a cut brings another "NOK" together
      {"NONOKK", ""},                               // ... also around the cut's other side
      {"xNNNOKOKOKy", "xy"},
      {"OK", "OK"},
      {"\r\nNOK\r\n", "\r\n\r\n"},
      {"\xCF\xF0\xE8\xE2\xE5\xF2", "Привет"},  // CP1251 on the line, UTF-8 inside
  };
  for (const Case& c : cases) EXPECT_EQ(Available(c.line), c.text) << c.line;
}

TEST_F(PortWorkerTest, ReadAvailableKeepsTheWholeTextAfterANok) {
  const std::string tail(600, '7');
  EXPECT_EQ(Available("NOK" + tail), tail);
}

// The one-pass cut gives what cutting the first "NOK" again and again gives,
// for every text of up to eight letters from N, O, K and x, and for every
// split of it into a text an earlier poll cleaned and what came after it.
TEST(NokCut, EqualsCuttingTheFirstNokUntilNoneIsLeft) {
  auto byRule = [](std::string s) {
    for (size_t pos; (pos = s.find("NOK")) != std::string::npos;) s.erase(pos, 3);
    return s;
  };
  const char letters[] = {'N', 'O', 'K', 'x'};
  int checked = 0;
  for (size_t length = 0; length <= 8; ++length) {
    size_t count = 1;
    for (size_t i = 0; i < length; ++i) count *= 4;
    for (size_t code = 0; code < count; ++code) {
      std::string text;
      for (size_t i = 0, c = code; i < length; ++i, c /= 4) text += letters[c % 4];
      for (size_t seam = 0; seam <= length; ++seam) {
        // Two polls: the first cleaned on its own, then the second appended.
        std::string first = byRule(text.substr(0, seam));
        const size_t clean = first.size();
        first += byRule(text.substr(seam));
        panelreply::CutRefusals(first, clean);
        ASSERT_EQ(first, byRule(text)) << text << " split at " << seam;
        ++checked;
      }
    }
  }
  EXPECT_GT(checked, 500000);
}

TEST(NokCut, AMegabyteOfRefusalsLeavesNothing) {
  std::string text;
  while (text.size() < (1u << 20)) text += "NOK";
  panelreply::CutRefusals(text, 0);
  EXPECT_EQ(text, "");
  // Split across two polls: each "N" of the first meets its "OK" in the second.
  std::string seam(1u << 19, 'N');
  for (size_t i = 0; i < (1u << 19); ++i) seam += "OK";
  seam += "\r\nOK";
  panelreply::CutRefusals(seam, 1u << 19);
  EXPECT_EQ(seam, "\r\nOK");
}

TEST_F(PortWorkerTest, ReadAvailableOnAClosedPortRaisesCode1) {
  port->Close();
  std::string s;
  try {
    port->ReadAvailable(s);
    FAIL() << "no exception";
  } catch (const EDeviceError& e) {
    EXPECT_EQ(e.ErrorCode(), 1);
  }
}

TEST_F(PortWorkerTest, WaitForTextIgnoresCaseAndStopsAtTheMatchingByte) {
  pty.Write(std::string("noise\0 at+cmgda", 15) + "REST");
  std::string reply;
  EXPECT_TRUE(port->WaitForText(reply, 2000, "AT+CMGDA"));
  EXPECT_EQ(reply, "noise at+cmgda");
  std::string rest;
  port->ReadAvailable(rest);
  EXPECT_EQ(rest, "REST");  // nothing past the match was taken
}

TEST_F(PortWorkerTest, WaitForTextFindsCyrillicTextAfterLongNoise) {
  // "Готов" in CP1251 after a few kilobytes of noise.
  pty.Write(std::string(3000, 'A') + "\xC3\xEE\xF2\xEE\xE2!");
  std::string reply;
  EXPECT_TRUE(port->WaitForText(reply, 3000, "Готов"));
  EXPECT_EQ(reply, std::string(3000, 'A') + "Готов");
}

TEST_F(PortWorkerTest, WaitForTextSeesTextArrivingLaterAndTimesOutWithoutIt) {
  std::thread peer([&] {
    std::this_thread::sleep_for(80ms);
    pty.Write("AT+CMG");
    std::this_thread::sleep_for(80ms);
    pty.Write("DA");
  });
  std::string reply;
  EXPECT_TRUE(port->WaitForText(reply, 3000, "AT+CMGDA"));
  peer.join();

  const uint64_t start = MonotonicMs();
  EXPECT_FALSE(port->WaitForText(reply, 120, "AT+CMGDA"));
  EXPECT_GE(MonotonicMs() - start, 120u);
}

TEST_F(PortWorkerTest, WaitForTextEndsOnAbortAndAtOnceOnAClosedPort) {
  std::thread canceller([&] {
    std::this_thread::sleep_for(100ms);
    port->FAbort = true;
  });
  std::string reply;
  const uint64_t start = MonotonicMs();
  EXPECT_FALSE(port->WaitForText(reply, 10000, "AT+CMGDA"));
  EXPECT_LT(MonotonicMs() - start, 2000u);
  canceller.join();

  port->FAbort = false;
  port->Close();
  const uint64_t closedStart = MonotonicMs();
  EXPECT_FALSE(port->WaitForText(reply, 10000, "AT+CMGDA"));
  EXPECT_LT(MonotonicMs() - closedStart, 1000u);  // far below its 10 s
}

std::string Packet(uint8_t id, size_t size) {
  std::string p = std::string("PSGG") + static_cast<char>(id) + '\0';
  for (size_t i = p.size(); i < size; ++i) p.push_back(static_cast<char>(i));
  return p;
}

TEST_F(PortWorkerTest, WaitPacketSkipsLeadingNoiseAndReturnsOnlyThePacket) {
  const std::string packet = Packet(0x83, 32);
  pty.Write(std::string("xxPSG\x83\0PS", 9) + packet + "trailing");
  std::vector<uint8_t> data;
  ASSERT_TRUE(port->WaitPacket(data, 0x83, 32, 5000));
  EXPECT_EQ(std::string(data.begin(), data.end()), packet);
  std::string rest;
  port->ReadAvailable(rest);
  EXPECT_EQ(rest, "trailing");
}

TEST_F(PortWorkerTest, WaitPacketFailsOnAShortPacketOrAnotherId) {
  std::vector<uint8_t> data{1, 2, 3};
  pty.Write(Packet(0x83, 32).substr(0, 20));
  EXPECT_FALSE(port->WaitPacket(data, 0x83, 32, 40));
  EXPECT_TRUE(data.empty());

  pty.Write(Packet(0x84, 32));
  EXPECT_FALSE(port->WaitPacket(data, 0x83, 32, 60));
  EXPECT_TRUE(data.empty());
}

TEST_F(PortWorkerTest, WaitPacketEndsQuietlyOnAClosedPort) {
  port->Close();
  std::vector<uint8_t> data;
  EXPECT_FALSE(port->WaitPacket(data, 0x83, 32, 500));
}

TEST_F(PortWorkerTest, WriteStringSendsTheTextAsItStandsInCp1251) {
  port->WriteString("+NAME=Тест\r\n");
  EXPECT_EQ(pty.Read(500ms, "\r\n"), "+NAME=\xD2\xE5\xF1\xF2\r\n");
  port->WriteString("+++");
  EXPECT_EQ(Sent(), "+++");
}

TEST_F(PortWorkerTest, RtsOnAPseudoTerminalIsLoggedAsFailedAndReturns) {
  port->SetRTS();
  port->ClrRTS();
  EXPECT_EQ(log.Lines(), (std::vector<std::string>{"SetRTS", "Error SetRTS", "ClrRTS", "Error ClrRTS"}));
  EXPECT_TRUE(port->Comm()->Opened());
}

TEST(PortWorkerLine, BaudIndexSelectsTheRate) {
  struct Case {
    int index;
    speed_t speed;
  } cases[] = {{0, B19200}, {1, B9600}, {7, B115200}};
  for (const Case& c : cases) {
    PtyPair pty;
    TComPortWorker port(pty.SlavePath(), c.index, nullptr, true);
    port.Reopen();
    termios tio;
    ASSERT_EQ(tcgetattr(port.Comm()->Handle(), &tio), 0);
    EXPECT_EQ(cfgetospeed(&tio), c.speed) << c.index;
    EXPECT_EQ(port.Comm()->Buffers().InputTimeout(), 10);
    EXPECT_EQ(port.Comm()->EventChars().EventChar(), 13);
  }
}

TEST(PortWorkerLine, ReopenOfAMissingDeviceRaises65535) {
  TComPortWorker port("/dev/no-such-serial-device", 0, nullptr, true);
  try {
    port.Reopen();
    FAIL() << "no exception";
  } catch (const EDeviceError& e) {
    EXPECT_EQ(e.ErrorCode(), 65535);
    EXPECT_STREQ(e.what(), "Cannot open device /dev/no-such-serial-device");
  }
}

}  // namespace
