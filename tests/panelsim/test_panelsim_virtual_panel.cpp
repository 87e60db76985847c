// The virtual panel itself, driven through a plain POSIX descriptor on its
// device path: record texts, range reads over the ring's end, receiver
// packets, the boot loader, the modem and the scripted faults.
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "virtual_panel.h"

namespace {

using namespace std::chrono_literals;

// A client end of the line: the slave side opened raw, as a port would be.
class Line {
 public:
  // Opens the slave path as a client port would and sets it raw; on failure fd_ stays -1, ok()
  // reports it, and the caller asserts.
  explicit Line(const std::string& path) {
    fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd_ < 0) return;
    termios tio{};
    tcgetattr(fd_, &tio);
    cfmakeraw(&tio);
    tcsetattr(fd_, TCSANOW, &tio);
    // Drops anything already queued on the line before the test starts talking.
    tcflush(fd_, TCIOFLUSH);
  }
  ~Line() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool ok() const { return fd_ >= 0; }

  // Stops silently on a write error, so a closed line shows up later as an empty or short reply
  // rather than here.
  void Send(const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
      ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
      if (n <= 0) return;
      done += static_cast<size_t>(n);
    }
  }
  // Reads until `until` was seen (or `count` bytes when until is empty) or
  // the time-out passed; also stops at a hang-up.
  std::string Read(const std::string& until, std::chrono::milliseconds timeout = 3000ms,
                   size_t count = 0) {
    std::string out;
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      // until is checked before waiting, so text already gathered ends the read at once; with
      // until empty and count 0 the read lasts the whole time-out.
      if (!until.empty() && out.find(until) != std::string::npos) break;
      if (until.empty() && count > 0 && out.size() >= count) break;
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                      deadline - std::chrono::steady_clock::now())
                      .count();
      if (left <= 0) break;
      pollfd p{fd_, POLLIN, 0};
      // poll also returns at a hang-up, and the read that follows then returns 0 and marks it.
      if (::poll(&p, 1, static_cast<int>(left)) <= 0) break;
      char buf[4096];
      ssize_t n = ::read(fd_, buf, sizeof buf);
      // Only this path sets hungUp_: a time-out with nothing read leaves it false.
      if (n <= 0) {
        hungUp_ = true;
        break;
      }
      out.append(buf, static_cast<size_t>(n));
    }
    return out;
  }
  // Sends one command with CR LF and returns at the first OK CR LF by default, so a reply without
  // it runs to the time-out.
  std::string Exchange(const std::string& line, const std::string& until = "OK\r\n",
                       std::chrono::milliseconds timeout = 3000ms) {
    Send(line + "\r\n");
    return Read(until, timeout);
  }
  bool hungUp() const { return hungUp_; }

 private:
  int fd_ = -1;
  bool hungUp_ = false;
};

// Builds a byte string from small ints, so zero bytes and bytes above 127 can be written as
// numbers.
std::string Bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s += static_cast<char>(v);
  return s;
}

// The example point: 59 56.12345 N, 30 18.54321 W, 15.06.12 10:20:30,
// 70000 thousandths of a knot, analog 291 and 1110, voltage 12345, state 3B,
// key 0, an event record.
VirtualPanel::HistoryPoint ExamplePoint() {
  // Latitude and longitude are degrees times 10^7 plus minutes times 10^5, so 595612345 is 59
  // degrees 56.12345 minutes; a negative value marks west.
  VirtualPanel::HistoryPoint p;
  p.latitude = 595612345;
  p.longitude = -301854321;
  p.day = 15;
  p.month = 6;
  p.year = 12;
  p.hour = 10;
  p.minute = 20;
  p.second = 30;
  p.speed = 70000;
  p.analog1 = 291;
  p.analog2 = 1110;
  p.voltage = 12345;
  p.state = 0x3B;
  p.key = 0;
  p.kind = 3;
  return p;
}

class PanelTest : public ::testing::Test {
 protected:
  // Each test gets a started panel and a client line on its device path; the ASSERT ends the test
  // if the path cannot be opened.
  void SetUp() override {
    panel.Start();
    line = std::make_unique<Line>(panel.DevicePath());
    ASSERT_TRUE(line->ok());
  }
  VirtualPanel panel;
  // Declared after panel, so it is destroyed first and the client end closes before the panel
  // goes.
  std::unique_ptr<Line> line;
};

// Both layouts share their first 44 characters; the 54-character one has four more before its last
// six, and its final two checksum digits differ. EmptyRecord splits at 130 the same way: 54 F
// characters there, 50 at 128.
TEST(PanelRecords, ExampleRecordInBothLayoutsAndChecksums) {
  EXPECT_EQ(VirtualPanel::EncodeRecord(0x0102, ExamplePoint(), 54),
            "238052B991FDEE71024C54018E8E000111700123045630393B03FC");
  EXPECT_EQ(VirtualPanel::EncodeRecord(0x0102, ExamplePoint(), 50),
            "238052B991FDEE71024C54018E8E00011170012304563B0365");
  // The checksum takes the record index as well as the text: index 0x0012 with text 0A gives E4.
  EXPECT_EQ(VirtualPanel::RecordChecksum(0x0012, "0A"), 0xE4);
  EXPECT_EQ(VirtualPanel::EmptyRecord(130), std::string(54, 'F'));
  EXPECT_EQ(VirtualPanel::EmptyRecord(128), std::string(50, 'F'));
}

TEST(PanelRecords, GeneratedPointsCarryValidDatesAcrossMonthEnds) {
  // One point a minute from 15 June 2012 10:00: point 16 days later is in July.
  VirtualPanel::HistoryPoint p = VirtualPanel::GeneratedPoint(16 * 1440);
  EXPECT_EQ(p.day, 1);
  EXPECT_EQ(p.month, 7);
  EXPECT_EQ(p.year, 12);
  EXPECT_EQ(p.hour, 10);
  // Samples run from the first point to 70000, past either ring size; each must give a day from 1
  // to 31, a minutes part below 60 and a kind from 1 to 3.
  for (int n : {0, 1, 59, 1439, 3996, 3999, 70000}) {
    VirtualPanel::HistoryPoint q = VirtualPanel::GeneratedPoint(n);
    EXPECT_GE(q.day, 1);
    EXPECT_LE(q.day, 31);
    // In the degrees-times-10^7 layout this remainder is the minutes times 10^5, so it must stay
    // below 6000000.
    EXPECT_LT(q.latitude % 10000000, 6000000) << "minutes stay below 60";
    EXPECT_GE(q.kind, 1);
    EXPECT_LE(q.kind, 3);
  }
}

TEST(PanelRecords, HistoryFamilyAndRingFollowTheVersion) {
  // One panel, never started, serves every version: SetVersion alone must recompute family, ring
  // size and record length.
  VirtualPanel panel;
  struct Case {
    const char* version;
    int family;
    int ringSize;
  };
  const Case cases[] = {
      {"REV 07.500.046", 0, 65520},    {"REV 07.500.047", 46, 65520},
      {"REV 07.500.129", 128, 65520},  {"REV 07.500.130", 130, 65504},
      {"REV 07.500.205", 205, 65504},  {"REV 07.501.010", 501, 65504},
      {"REV 07.502.005", 501, 65504},  {"REV 07.502.006", 502, 65504},
      {"REV 07.503.001", 502, 65504},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    panel.SetVersion(c.version);
    EXPECT_EQ(panel.HistoryFamily(), c.family);
    EXPECT_EQ(panel.RingSize(), c.ringSize);
    EXPECT_EQ(panel.RecordLength(), c.ringSize == 65504 ? 54 : 50);
  }
}

TEST_F(PanelTest, ExampleRecordComesOverTheLineByteForByte) {
  // The record goes into the slot the pointer names, 0102, and +point then reports the next slot,
  // 0103.
  panel.SetWritePointer(0x0102);
  panel.AppendRecord(ExamplePoint());
  EXPECT_EQ(line->Exchange("+read01020102"),
            "0102>238052B991FDEE71024C54018E8E000111700123045630393B03FC\r\nOK\r\n");
  EXPECT_EQ(line->Exchange("+point"), "point>0103\r\nOK\r\n");

  panel.SetVersion("REV 07.500.046");  // a family below 130: 50-character records
  EXPECT_EQ(panel.RingSize(), 65520);
  // Same slot and same point again, so the only change in the reply is the shorter layout.
  panel.SetWritePointer(0x0102);
  panel.AppendRecord(ExamplePoint());
  EXPECT_EQ(line->Exchange("+read01020102"),
            "0102>238052B991FDEE71024C54018E8E00011170012304563B0365\r\nOK\r\n");
}

TEST_F(PanelTest, WrappedRingAnswersARangeAcrossItsEndEndFirst) {
  // A reader crosses the ring's end with two reads, the ring's end first.
  struct Case {
    const char* version;
    int ringSize;
    const char* endPart;
    const char* startPart;
    const char* crossing;
    std::vector<int> indexes;
  };
  // 65504 is FFE0 and 65520 is FFF0, so FFDF and FFEF are the last slots; endPart reads the ring's
  // last slots, startPart its first, and crossing asks for the same span as one read whose first
  // slot is above its last.
  const Case cases[] = {
      {"REV 07.502.146", 65504, "+readFFDCFFDF", "+read00000003", "+readFFDC0003",
       {0xFFDC, 0xFFDD, 0xFFDE, 0xFFDF, 0, 1, 2, 3}},
      {"REV 07.500.046", 65520, "+readFFEEFFEF", "+read00000001", "+readFFEE0001",
       {0xFFEE, 0xFFEF, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    panel.SetVersion(c.version);
    // Cleared before each fill, because the two versions differ in ring size and record length.
    panel.ClearHistory();
    // Ten records more than the ring holds: the fill wraps, the pointer ends at 10 and slot 9
    // holds the newest record.
    panel.FillHistory(c.ringSize + 10);
    ASSERT_TRUE(panel.Wrapped());
    ASSERT_EQ(panel.WritePointer(), 10);
    std::string expected;
    for (int i : c.indexes) expected += panel.RecordLine(i) + "\r\n";
    std::string got = line->Exchange(c.endPart);
    ASSERT_GE(got.size(), 4u);
    // Cutting the first reply's OK CR LF makes both replies together read as one listing with a
    // single OK at the end.
    got.resize(got.size() - 4);  // the first "OK"
    EXPECT_EQ(got + line->Exchange(c.startPart), expected + "OK\r\n");
    // The newest record sits just before the pointer, the oldest at it.
    EXPECT_EQ(panel.RecordText(9), VirtualPanel::EncodeRecord(9, VirtualPanel::GeneratedPoint(c.ringSize + 9),
                                                              panel.RecordLength()));
    EXPECT_EQ(panel.RecordText(10), VirtualPanel::EncodeRecord(10, VirtualPanel::GeneratedPoint(10),
                                                               panel.RecordLength()));
    // A range that is not inside the ring from first to last is refused, as
    // are lower-case digits.
    char beyond[32];
    // beyond names the first slot past the ring, FFE0FFE0 for 65504.
    std::snprintf(beyond, sizeof beyond, "+read%04X%04X", c.ringSize, c.ringSize);
    // Refused in turn: first above last, a slot past the ring, lower-case hex, and a range too
    // short.
    for (const char* refused : {c.crossing, static_cast<const char*>(beyond), "+read0000000a",
                                "+read00000"})
      EXPECT_EQ(line->Exchange(refused, "ERROR\r\n"), "ERROR\r\n") << refused;
  }
  // Each record's checksum is right for its own index.
  for (int i : {0, 9, 10, 65503}) {
    std::string text = panel.RecordText(i);
    // The last two characters are the checksum in hex; recomputing it from the rest with the slot
    // index must give the same value.
    EXPECT_EQ(VirtualPanel::RecordChecksum(i, text.substr(0, text.size() - 2)),
              std::stoi(text.substr(text.size() - 2), nullptr, 16));
  }
}

TEST_F(PanelTest, NotWrappedRingKeepsEmptySlotsAndEraseEmptiesIt) {
  // 25 records into a fresh ring: the pointer is 0x19 and far slots such as FFDF stay empty, all
  // F.
  panel.FillHistory(25);
  EXPECT_FALSE(panel.Wrapped());
  EXPECT_EQ(line->Exchange("+point"), "point>0019\r\nOK\r\n");
  EXPECT_EQ(line->Exchange("+readFFDFFFDF"), "FFDF>" + std::string(54, 'F') + "\r\nOK\r\n");
  // +erase answers a bare OK; then the pointer is back at 0 and slot 0 reads as empty.
  EXPECT_EQ(line->Exchange("+erase"), "OK\r\n");
  EXPECT_EQ(panel.WritePointer(), 0);
  EXPECT_EQ(panel.RecordText(0), std::string(54, 'F'));
}

TEST_F(PanelTest, ReceiverPacketsOfTheExamplesByteForByte) {
  // The command carries its own CR before Exchange's CR LF, and the recorder later shows that
  // ending as CR CR LF.
  EXPECT_EQ(line->Exchange("GPSACCESS_ON\r"), "OK\r\n");
  EXPECT_TRUE(panel.GpsAccess());

  // The last byte is the checksum: the bad copy below changes only it, and the other request
  // changes one data byte together with its checksum.
  const std::string request =
      Bytes({0x50, 0x53, 0x47, 0x47, 0x00, 0x83, 0x00, 0x01, 0x00, 0x00, 0x00, 0x53, 0x50, 0xD0, 0x47, 0x15});
  line->Send(request);
  // Default settings: GDOP mask 5, elevation 5, extrapolation 5 s, both off.
  EXPECT_EQ(line->Read("", 3000ms, 32),
            Bytes({0x50, 0x53, 0x47, 0x47, 0x83, 0x00, 0x00, 0x00, 0x32, 0x00, 0x00, 0x00,
                   0x05, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                   0x00, 0x00, 0x00, 0x00, 0xE1, 0x53, 0x47, 0x47}));

  // The write packet is most significant byte first; it gets no reply.
  VirtualPanel::GpsReceiverSettings other{100, 7, 3, 1, 1};
  // Settings are set to other values first, so reading 50, 5, 5, 0, 0 afterwards proves the write
  // packet replaced them.
  panel.SetReceiverSettings(other);
  line->Send(Bytes({0x50, 0x53, 0x47, 0x47, 0x00, 0x43, 0x00, 0x05, 0x00, 0x00, 0x00, 0x32,
                    0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00, 0x00,
                    0x00, 0x00, 0x00, 0x00, 0x50, 0x10, 0x47, 0x70}));
  // The write gets no reply, so the test waits for the panel to record the packet before checking
  // its effect.
  ASSERT_TRUE(panel.WaitForLine("PSGG", 3000ms, 2));
  EXPECT_EQ(panel.ReceiverWrites(), 1);
  VirtualPanel::GpsReceiverSettings got = panel.ReceiverSettings();
  EXPECT_EQ(got.gdopTimes10, 50u);
  EXPECT_EQ(got.elevation, 5u);
  EXPECT_EQ(got.extrapolationTime, 5u);
  EXPECT_EQ(got.extrapolationOn, 0u);
  EXPECT_EQ(got.dynamicFilter, 0u);

  // A request with a wrong checksum goes unanswered; text other than the
  // switch-off word is not the receiver's.
  std::string bad = request;
  bad[15] = 0;
  line->Send(bad);
  EXPECT_EQ(line->Read("", 300ms, 1), "");
  // Nor is a request of other contents, even with its checksum right.
  line->Send(Bytes({0x50, 0x53, 0x47, 0x47, 0x00, 0x83, 0x00, 0x02, 0x00, 0x00, 0x00, 0x53,
                    0x50, 0xD0, 0x47, 0x16}));
  EXPECT_EQ(line->Read("", 300ms, 1), "");
  // While receiver access is on, a text command such as +v gets no answer.
  EXPECT_EQ(line->Exchange("+v", "OK", 300ms), "");
  EXPECT_EQ(line->Exchange("GPSACCESS_OFF\r"), "OK\r\n");
  EXPECT_FALSE(panel.GpsAccess());

  std::vector<VirtualPanel::ReceivedLine> lines = panel.Received();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0].text, "GPSACCESS_ON");
  EXPECT_EQ(lines[0].ending, "\r\r\n");
  // The request is recorded as binary, kept whole with its zero bytes.
  EXPECT_TRUE(lines[1].binary);
  EXPECT_EQ(lines[1].text, request);
}

// Sends an image through the boot loader the way the update does it: blocks
// of eight 16-byte rows, each with its XOR byte, then the four sums.
struct BootSession {
  Line& line;
  std::vector<std::vector<uint8_t>> rows;
  // acc holds four XOR sums and x the one to feed next: each acknowledged block's XOR goes into
  // sum x, so blocks 0, 8 and 16 feed sums 0, 1 and 2.
  uint8_t acc[4] = {0, 0, 0, 0};
  int x = 0;

  static std::string Hex2(unsigned v) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02X", v & 0xFF);
    return buf;
  }
  // Sends the block starting at row r; true when it was acknowledged.
  bool Block(size_t r, std::chrono::milliseconds timeout = 3000ms) {
    std::string data;
    uint8_t b = 0;
    // A block is up to eight rows from r, fewer at the image's end; rows go out as upper-case hex
    // and b is the XOR of all their bytes.
    for (size_t i = r; i < r + 8 && i < rows.size(); ++i)
      for (uint8_t v : rows[i]) {
        data += Hex2(v);
        b ^= v;
      }
    char number[8];
    std::snprintf(number, sizeof number, "%04X", static_cast<unsigned>(r));
    // The block number is the starting row in four hex digits, such as +W0008 for row 8.
    line.Send(std::string("+W") + number + ":" + data + ":" + Hex2(b) + "\r\n");
    std::string reply = line.Read("OK\r\n", timeout);
    // The acknowledgement must repeat the block number; anything else, silence included, counts as
    // not acknowledged.
    if (reply != std::string(number) + "\r\nOK\r\n") return false;
    // Only acknowledged blocks feed the sums, so a block sent again after a lost reply is counted
    // once.
    acc[x] ^= b;
    x = (x + 1) % 4;
    return true;
  }
  std::string End() {
    // +EE carries the four sums in order, each in two hex digits.
    return line.Exchange("+EE" + Hex2(acc[0]) + Hex2(acc[1]) + Hex2(acc[2]) + Hex2(acc[3]));
  }
};

TEST_F(PanelTest, BootLoaderSessionLeavesTheImageInFlashAndResumes) {
  // 20 rows give blocks at rows 0, 8 and 16, the last with only four rows.
  std::vector<std::vector<uint8_t>> rows(20, std::vector<uint8_t>(16));
  uint32_t seed = 12345;
  std::vector<uint8_t> image;
  for (auto& row : rows)
    for (uint8_t& v : row) {
      // A fixed linear congruential sequence, so the image is the same on every run; image is all
      // rows in order, the flash content expected at the end.
      seed = seed * 1103515245u + 12345u;
      v = static_cast<uint8_t>(seed >> 16);
      image.push_back(v);
    }

  // +BL enters the boot loader, where +v answers with the boot loader's version; +BE comes once
  // before the blocks and is what Erases() counts.
  EXPECT_EQ(line->Exchange("+BL"), "OK\r\n");
  EXPECT_TRUE(panel.InBootLoader());
  EXPECT_NE(line->Exchange("+v").find("BootLdr"), std::string::npos);
  EXPECT_EQ(line->Exchange("+BE"), "OK\r\n");

  BootSession session{*line, rows};
  // The panel goes silent after one block, so block 8 times out unacknowledged and the session's
  // sums and index stay as after block 0.
  panel.SetBootStopAfterBlocks(1);
  ASSERT_TRUE(session.Block(0));
  EXPECT_FALSE(session.Block(8, 300ms)) << "the panel fell silent after one block";
  EXPECT_TRUE(panel.InBootLoader());

  // Resumed: no erase, on with the block that was not acknowledged.
  panel.SetBootStopAfterBlocks(-1);
  EXPECT_NE(line->Exchange("+v").find("BootLdr"), std::string::npos);
  ASSERT_TRUE(session.Block(8));
  ASSERT_TRUE(session.Block(16));
  EXPECT_EQ(session.End(), "OK\r\n");

  // After the sums the flash holds the whole image, the update is marked complete and the panel
  // answers with its firmware version again.
  EXPECT_EQ(panel.Flash(), image);
  EXPECT_EQ(panel.Erases(), 1);
  EXPECT_TRUE(panel.UpdateCompleted());
  EXPECT_FALSE(panel.InBootLoader());
  EXPECT_EQ(line->Exchange("+v"), "v>REV 07.502.146\r\nOK\r\n");
}

TEST_F(PanelTest, ABlockWhoseAcknowledgementIsLostIsStoredAndCountedWhenSentAgain) {
  std::vector<std::vector<uint8_t>> rows(24, std::vector<uint8_t>(16));
  // Each row is filled with its own number, so every block's bytes differ.
  for (size_t i = 0; i < rows.size(); ++i) rows[i].assign(16, static_cast<uint8_t>(i));
  EXPECT_EQ(line->Exchange("+BL"), "OK\r\n");
  EXPECT_EQ(line->Exchange("+BE"), "OK\r\n");
  BootSession session{*line, rows};
  // Unlike a stop, the cut stores block 8 but drops its acknowledgement, which BlockStoreCounts
  // shows as one store each for blocks 0 and 8.
  panel.SetBootCutAfterBlocks(1);
  ASSERT_TRUE(session.Block(0));
  EXPECT_FALSE(session.Block(8, 300ms)) << "stored, but the acknowledgement is lost";
  EXPECT_EQ(panel.BlockStoreCounts(), (std::map<int, int>{{0, 1}, {8, 1}}));
  EXPECT_EQ(line->Exchange("+v", "\r\n", 300ms), "") << "silent after the cut";

  panel.SetBootStopAfterBlocks(-1);  // the line is back: the lost block goes again
  ASSERT_TRUE(session.Block(8));
  ASSERT_TRUE(session.Block(16));
  EXPECT_EQ(session.End(), "OK\r\n");
  // Resending block 8 stores its eight rows a second time, and the count for block 8 goes to 2.
  EXPECT_EQ(panel.RowsStoredAgain(), 8);
  EXPECT_EQ(panel.BlockStoreCounts().at(8), 2);
}

TEST_F(PanelTest, BootLoaderRefusesABadBlockAndWrongSums) {
  panel.SetBootLoaderMode(true);
  VirtualPanel::ReplyLayout echo;
  echo.echo = true;
  panel.SetLayout(echo);  // not for the boot loader: its acknowledgement leads the reply
  // 01 XOR 02 is 03, so 04 is refused and 03 accepted; 0A XOR 00 is 0A, refused below in lower
  // case.
  EXPECT_EQ(line->Exchange("+W0000:0102:04", "\r\n"), "ERROR\r\n");  // XOR is 03
  EXPECT_EQ(line->Exchange("+W0000:0102:03"), "0000\r\nOK\r\n");
  EXPECT_EQ(line->Exchange("+W0008:0A00:0a", "\r\n"), "ERROR\r\n");
  EXPECT_EQ(line->Exchange("+W0008:0A00:0A"), "0008\r\nOK\r\n");
  // Sums go by acknowledged block order: the first block's 03 and the second's 0A fill the first
  // two, so only 030A0000 in upper case is accepted.
  EXPECT_EQ(line->Exchange("+EE00000000", "\r\n"), "ERROR\r\n");
  EXPECT_EQ(line->Exchange("+EE030a0000", "\r\n"), "ERROR\r\n");
  EXPECT_EQ(line->Exchange("+EE030A0000"), "OK\r\n");
}

TEST_F(PanelTest, SettingsAreStoredAndReadBackInTheirForms) {
  EXPECT_EQ(line->Exchange("+v"), "v>REV 07.502.146\r\nOK\r\n");
  // A write answers a bare OK; a read answers word>value.
  EXPECT_EQ(line->Exchange("+object0123"), "OK\r\n");
  EXPECT_EQ(line->Exchange("+object"), "object>0123\r\nOK\r\n");
  // A value of one space is kept as it is.
  EXPECT_EQ(line->Exchange("+ing0 "), "OK\r\n");
  EXPECT_EQ(panel.RawValue("ing0"), " ");
  EXPECT_EQ(line->Exchange("+ing3+79001234567"), "OK\r\n");
  EXPECT_EQ(line->Exchange("+ing3"), "ing3>+79001234567\r\nOK\r\n");
  EXPECT_EQ(line->Exchange("+keysafe20123456789ABCDEF"), "OK\r\n");
  EXPECT_EQ(line->Exchange("+keyread2"), "keyread2>0123456789ABCDEF\r\nOK\r\n");
  // The MFLAG read ends with OK twice; Exchange still stops at the final OK CR LF.
  EXPECT_EQ(line->Exchange("+MFLAG"), "MFLAG>0000\r\nOKOK\r\n");
  // The stored key is the last four digits, 1234; the next write with another key answers NOK.
  EXPECT_EQ(line->Exchange("+masterkey00001234"), "OK\r\n");
  EXPECT_EQ(panel.MasterKey(), "1234");
  EXPECT_EQ(line->Exchange("+masterkey00005678", "NOK\r\n"), "NOK\r\n");
  // A short IMEI, gltune without a value and an unknown word each answer ERROR.
  EXPECT_EQ(line->Exchange("+imei1234", "\r\n"), "ERROR\r\n");
  EXPECT_EQ(line->Exchange("+gltuneFF"), "OK\r\n");
  EXPECT_EQ(line->Exchange("+gltune", "\r\n"), "ERROR\r\n");
  EXPECT_EQ(line->Exchange("+nosuchword", "\r\n"), "ERROR\r\n");
  // Writes lists the stored-value writes in order, without the master key write, the refused lines
  // and the reads.
  EXPECT_EQ(panel.Writes(), (std::vector<std::string>{"object0123", "ing0 ", "ing3+79001234567",
                                                      "keysafe20123456789ABCDEF", "gltuneFF"}));

  panel.SetValue("GAPN", "интернет");
  // The value is given as text but sent as eight bytes, one per letter.
  EXPECT_EQ(line->Exchange("+GAPN"), "GAPN>\xE8\xED\xF2\xE5\xF0\xED\xE5\xF2\r\nOK\r\n");

  panel.SetPgpsValid(false);
  // With the fix void the sentence carries V in its status field.
  EXPECT_EQ(line->Exchange("+PGPS"),
            "PGPS>$GPRMC,123519,V,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*7D\r\nOK\r\n");
}

// Checks factory values without starting the panel: hex words have a fixed count of upper-case hex
// digits, the others one of a listed set, and object four decimal digits.
TEST(PanelValues, FactoryValuesAreInTheFormsTheReadersDecode) {
  VirtualPanel panel;
  auto hex = [](const std::string& v) {
    return !v.empty() && v.find_first_not_of("0123456789ABCDEF") == std::string::npos;
  };
  struct Case {
    const char* word;
    size_t length;                    // hex digits; 0: one of `allowed`
    std::vector<std::string> allowed;
  };
  const Case cases[] = {
      {"typepan", 2, {}},    {"latit", 4, {}},         {"longit", 4, {}},
      {"timefix", 2, {}},    {"flagren", 4, {}},       {"allogic", 2, {}},
      {"OUTS", 2, {}},       {"reg6set", 12, {}},      {"reg7set", 6, {}},
      {"init5regim", 4, {}}, {"disound", 2, {}},       {"MFLAG", 4, {}},
      {"usupp", 0, {"00", "FF"}},
      {"glonena", 0, {"00", "FF"}},
      {"bsettings", 0, {"01", "02", "FF"}},
      {"sensflow", 0, {"F0", "0F", "00", "FF"}},
      {"freqsens", 0, {"00", "01", "02", "FF"}},
      {"algfuel", 0, {"00", "FF"}},
      {"rtvflag", 0, {"FB", "FE", "F7", "FD", "EF", "DF", "FF"}},
  };
  for (const Case& c : cases) {
    std::string v = panel.Value(c.word);
    SCOPED_TRACE(std::string(c.word) + " = " + v);
    if (c.length > 0) {
      EXPECT_EQ(v.size(), c.length);
      EXPECT_TRUE(hex(v));
    } else {
      EXPECT_NE(std::find(c.allowed.begin(), c.allowed.end(), v), c.allowed.end());
    }
  }
  EXPECT_EQ(panel.Value("object").find_first_not_of("0123456789"), std::string::npos);
  EXPECT_EQ(panel.Value("object").size(), 4u);
}

TEST_F(PanelTest, ReplyLayoutCanVaryWithinTheRules) {
  VirtualPanel::ReplyLayout layout;
  layout.echo = true;
  layout.lineEnd = "\n";
  layout.leadingLineEnd = true;
  layout.okOnValueLine = true;
  layout.plusBeforeWord = true;
  panel.SetLayout(layout);
  // Trace: echo +object and the line end, the leading line end, a plus before the word, the value
  // 0050 and OK on one line, then the line end.
  EXPECT_EQ(line->Exchange("+object", "OK\n"), "+object\n\n+object>0050OK\n");
}

TEST_F(PanelTest, ModemDialsConnectsEscapesAndHangsUp) {
  panel.SetModemMode(true);
  panel.SetModemEcho(false);
  // Roaming after one query: the first AT+CREG? answers 0,2, the next 0,5.
  panel.SetRegistration(VirtualPanel::Registration::kRoaming, 1);
  EXPECT_EQ(line->Exchange("ATZ"), "\r\nOK\r\n");
  EXPECT_EQ(line->Exchange("+v", "OK", 300ms), "") << "the modem takes only AT commands";
  EXPECT_EQ(line->Exchange("AT+CREG?"), "\r\n+CREG: 0,2\r\n\r\nOK\r\n");
  EXPECT_EQ(line->Exchange("AT+CREG?"), "\r\n+CREG: 0,5\r\n\r\nOK\r\n");
  EXPECT_EQ(line->Exchange("AT+CBST=7,0,1"), "\r\nOK\r\n");
  EXPECT_EQ(line->Exchange("AT+CBST", "ERROR\r\n"), "\r\nERROR\r\n");
  EXPECT_EQ(line->Exchange("ATX9", "ERROR\r\n"), "\r\nERROR\r\n");
  // ATD answers CONNECT 9600 by default; from then on lines go to the panel, so +v gets the
  // firmware version.
  EXPECT_EQ(line->Exchange("ATD89001234567", "CONNECT 9600\r\n"), "\r\nCONNECT 9600\r\n");
  EXPECT_EQ(panel.DialledNumber(), "89001234567");
  EXPECT_EQ(line->Exchange("+v"), "v>REV 07.502.146\r\nOK\r\n");
  // +++ returns to modem commands with OK but keeps the call up; only ATH ends it.
  line->Send("+++");
  EXPECT_EQ(line->Read("OK\r\n"), "\r\nOK\r\n");
  EXPECT_TRUE(panel.CallConnected());
  EXPECT_EQ(line->Exchange("ATH"), "\r\nOK\r\n");
  EXPECT_FALSE(panel.CallConnected());

  // A dial result other than CONNECT leaves the modem taking commands.
  panel.SetDialResult("BUSY");
  EXPECT_EQ(line->Exchange("ATD1", "BUSY\r\n"), "\r\nBUSY\r\n");
  EXPECT_EQ(panel.Mode(), VirtualPanel::LineMode::kModemCommand);
}

TEST_F(PanelTest, AModemSilentAfterItsDialAnswersNothingUntilToldOtherwise) {
  panel.SetModemMode(true);
  panel.SetModemEcho(false);
  panel.SetSilentAfterDial(true);
  EXPECT_EQ(line->Exchange("ATZ"), "\r\nOK\r\n");
  // Neither the dial, the escape with hang-up nor a reset is answered, and no call is made;
  // clearing the flag brings answers back.
  EXPECT_EQ(line->Exchange("ATD89001234567", "\r\n", 300ms), "");
  EXPECT_EQ(panel.DialledNumber(), "89001234567");
  EXPECT_EQ(line->Exchange("+++ATH", "\r\n", 200ms), "");
  EXPECT_EQ(line->Exchange("ATZ", "\r\n", 200ms), "");
  EXPECT_FALSE(panel.CallConnected());
  panel.SetSilentAfterDial(false);
  EXPECT_EQ(line->Exchange("ATZ"), "\r\nOK\r\n");
}

// CloseLine returns once the line is closed: a line written after it is
// never answered.
TEST_F(PanelTest, ALineWrittenAfterCloseLineGetsNoAnswer) {
  EXPECT_EQ(line->Exchange("+v"), "v>REV 07.502.146\r\nOK\r\n");
  // CloseLine stops the panel before returning, so the next line written meets a hang-up instead
  // of an answer.
  panel.CloseLine();
  EXPECT_FALSE(panel.Running());
  EXPECT_EQ(line->Exchange("GPSACCESS_OFF", "OK", 300ms), "");
  EXPECT_TRUE(line->hungUp());
}

TEST_F(PanelTest, ScriptedFaults) {
  using F = VirtualPanel::Fault;
  panel.FillHistory(10);
  const std::string r0 = panel.RecordLine(0) + "\r\n", r1 = panel.RecordLine(1) + "\r\n",
                    r2 = panel.RecordLine(2) + "\r\n";
  // A copy of record 1 whose two checksum digits are one higher, modulo 256.
  std::string r1bad = r1;
  {
    // r1 ends in the checksum and CR LF, so the checksum starts four characters from the end.
    unsigned cs = std::stoul(r1.substr(r1.size() - 4, 2), nullptr, 16);
    char buf[4];
    std::snprintf(buf, sizeof buf, "%02X", (cs + 1) & 0xFF);
    r1bad.replace(r1.size() - 4, 2, buf);
  }
  struct Case {
    const char* name;
    F fault;
    std::string send, until, reply;
    std::chrono::milliseconds timeout = 3000ms;
  };
  const Case cases[] = {
      {"no reply", F::NoReply("+v"), "+v", "OK", "", 300ms},
      {"error", F::Error("+object"), "+object", "\r\n", "ERROR\r\n"},
      {"nok", F::Nok("+object"), "+object", "NOK\r\n", "NOK\r\n"},
      {"fatal word", F::FatalWord("+v", "NO CARRIER"), "+v", "\r\n", "NO CARRIER\r\n"},
      {"bad value", F::BadValue("+typepan"), "+typepan", "OK\r\n", "typepan>ZZ\r\nOK\r\n"},
      {"missing line", F::MissingLines(1), "+read00000002", "OK\r\n", r0 + r1 + "OK\r\n"},
      {"extra line", F::ExtraLines(1), "+read00000001", "OK\r\n", r0 + r1 + r2 + "OK\r\n"},
      {"bad checksum", F::BadChecksum("+read", 1), "+read00000002", "OK\r\n",
       r0 + r1bad + r2 + "OK\r\n"},
      {"garbage", F::Garbage("+v", std::string("\x00\xFF", 2), 2), "+v", "OK\r\n",
       std::string("v>\x00\xFFREV 07.502.146\r\nOK\r\n", 24)},
      {"replace", F::Replace("+v", "v>REV 06.000.000\r\nOK\r\n"), "+v", "OK\r\n",
       "v>REV 06.000.000\r\nOK\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each fault is added just before its own exchange and fires once.
    panel.AddFault(c.fault);
    EXPECT_EQ(line->Exchange(c.send, c.until, c.timeout), c.reply);
    // Each fault fired once: the next exchange is normal again.
    EXPECT_NE(line->Exchange("+v"), "");
  }

  // A fault may let matching lines pass first, and may delay the reply.
  F skipOne = F::NoReply("+object");
  // skip 1 lets the first matching +object through, so only the second goes unanswered.
  skipOne.skip = 1;
  panel.AddFault(skipOne);
  EXPECT_EQ(line->Exchange("+object"), "object>0050\r\nOK\r\n");
  EXPECT_EQ(line->Exchange("+object", "OK", 300ms), "");
  // With a 400 ms delay nothing arrives within 200 ms, then the whole reply comes.
  panel.AddFault(F::Delay("+v", 400));
  line->Send("+v\r\n");
  EXPECT_EQ(line->Read("OK", 200ms), "");
  EXPECT_EQ(line->Read("OK\r\n"), "v>REV 07.502.146\r\nOK\r\n");

  // A reply may stall after given bytes, then go on.
  panel.SetValue("servpswd", "BOOK1234");
  // The reply stops for 400 ms right after BOOK, so a 200 ms read gets only its start.
  panel.AddFault(F::PauseInReply("+servpswd", "BOOK", 400));
  line->Send("+servpswd\r\n");
  EXPECT_EQ(line->Read("OK", 200ms), "servpswd>BOOK");
  EXPECT_EQ(line->Read("OK\r\n"), "1234\r\nOK\r\n");
}

TEST_F(PanelTest, PanelWithoutLineEnds) {
  VirtualPanel::ReplyLayout layout;
  layout.lineEnd = "";
  panel.SetLayout(layout);
  // Without line ends the value and OK run together, and the client must stop on OK alone.
  EXPECT_EQ(line->Exchange("+object", "OK"), "object>0050OK");
}

TEST_F(PanelTest, LineClosedMidReply) {
  panel.AddFault(VirtualPanel::Fault::CloseMidReply("+v", 4));
  // The line closes after four bytes of the reply, so the client gets v>RE and then a hang-up;
  // Stop afterwards still leaves the panel not running.
  EXPECT_EQ(line->Exchange("+v", "OK"), "v>RE");
  EXPECT_TRUE(line->hungUp());
  panel.Stop();
  EXPECT_FALSE(panel.Running());
}

TEST_F(PanelTest, ReadinessTextAndRecorder) {
  // Readiness text at once and every 150 ms until a line comes; two copies must arrive before the
  // test sends anything.
  panel.SetReadinessText(true, 0, 150);
  const std::string twice = "AT+CMGDA\r\nAT+CMGDA\r\n";
  EXPECT_EQ(line->Read(twice), twice);
  // A readiness text may cross the line; the reply still ends the exchange.
  std::string reply = line->Exchange("CABLE CONNECT");
  ASSERT_GE(reply.size(), 4u);
  // Only the reply's end is checked, because a readiness text may come before it.
  EXPECT_EQ(reply.substr(reply.size() - 4), "OK\r\n");
  EXPECT_TRUE(panel.CableSession());
  EXPECT_EQ(line->Read("", 400ms, 1), "") << "no readiness text once a line came";
  EXPECT_EQ(line->Exchange("CABLE DISCONNECT"), "OK\r\n");
  std::vector<VirtualPanel::ReceivedLine> lines = panel.Received();
  // Only the two command lines are recorded, not the readiness texts the panel sent; ReceivedBytes
  // keeps exactly what came in, endings included.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].text, "CABLE CONNECT");
  EXPECT_EQ(lines[0].ending, "\r\n");
  EXPECT_LE(lines[0].ms, lines[1].ms);
  EXPECT_EQ(panel.ReceivedBytes(), "CABLE CONNECT\r\nCABLE DISCONNECT\r\n");
}

}  // namespace
