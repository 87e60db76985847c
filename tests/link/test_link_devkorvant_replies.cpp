// Replies whose values hold the letters "OK", on a line at the panel's real
// speed (19,200 bit/s) and with replies that stall half-way, in every reply
// layout the panel may use: the value is read whole, a read value written back
// reaches the panel unchanged, the password stays out of the log, and nothing
// of one reply is taken for the next command's.
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "devkorvant_fixture.h"

namespace {

using namespace std::chrono_literals;

// The line must stay quiet this long before an "OK" at the end of the last line
// ends a reply; replies stall for kStallMs, well within it even when a busy
// machine runs the panel's thread late.
constexpr int kQuietGapMs = 600;
constexpr int kStallMs = 40;

// A value, and the bytes after which its reply stalls: the point where an
// "OK" inside the value has arrived and its line has not ended.
struct ValueCase {
  const char* value;
  const char* stallAfter;
  const char* read;  // what the read gives: the value, but for the "NOK" that the exchange cuts out
};

const ValueCase kValues[] = {
    {"BOOK1234", "BOOK", "BOOK1234"},
    {"BOOKS", "BOOK", "BOOKS"},
    {"FACEBOOK", "FACEBOOK", "FACEBOOK"},
    {"ok", "ok", "ok"},
    {"NOK", "NOK", ""},
};

using NamedLayout = VirtualPanel::NamedLayout;

class PacedReplies : public DevKorvantTest, public ::testing::WithParamInterface<NamedLayout> {
 protected:
  void SetUp() override {
    DevKorvantTest::SetUp();
    VirtualPanel::Pacing pacing;
    pacing.emulateLine = true;
    panel.SetPacing(pacing);
    panel.SetLayout(GetParam().layout);
    modem->QuietGapMs = kQuietGapMs;
    panel.SetValue("object", "0050");
  }
};

TEST_P(PacedReplies, ValuesHoldingOkAreReadWholeAndTheNextReadIsItsOwn) {
  for (const ValueCase& c : kValues) {
    SCOPED_TRACE(c.value);
    // The identification password, then the next command's read.
    panel.SetValue("servpswd", c.value);
    panel.AddFault(VirtualPanel::Fault::PauseInReply("+servpswd", c.stallAfter, kStallMs));
    log.Clear();
    std::string password = "kept";
    ASSERT_TRUE(dev->ReadServPassword(password));
    EXPECT_EQ(password, c.read);
    int32_t object = -1;
    EXPECT_TRUE(dev->ReadObject(object));
    EXPECT_EQ(object, 50);
    EXPECT_EQ(log.All().find(c.value), std::string::npos) << log.All();

    // An access point read and written back: the panel gets it unchanged.
    panel.SetValue("GAPN", c.value);
    panel.AddFault(VirtualPanel::Fault::PauseInReply("+GAPN", c.stallAfter, kStallMs));
    std::string apn;
    ASSERT_TRUE(dev->ReadGApn(apn));
    EXPECT_EQ(apn, c.read);
    if (*c.read) {
      // The panel's echo of this write ends in the value's "OK" in some cases.
      ASSERT_TRUE(dev->WriteGApn(apn));
      EXPECT_EQ(panel.Writes().back(), std::string("GAPN") + c.value);
      EXPECT_TRUE(dev->ReadObject(object));
      EXPECT_EQ(object, 50);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Layouts, PacedReplies, ::testing::ValuesIn(VirtualPanel::TestedLayouts()),
                         [](const ::testing::TestParamInfo<NamedLayout>& info) { return info.param.name; });

// A record page on the same line, in each layout that ends its lines: the
// lines stand before the reply's "OK".
TEST_F(DevKorvantTest, HistoryPageOnAPacedLine) {
  VirtualPanel::Pacing pacing;
  pacing.emulateLine = true;
  panel.SetPacing(pacing);
  panel.FillHistory(30);
  for (const NamedLayout& l : VirtualPanel::TestedLayouts()) {
    if (l.layout.lineEnd.empty()) continue;
    SCOPED_TRACE(l.name);
    panel.SetLayout(l.layout);
    TRecordLines lines;
    ASSERT_TRUE(dev->ReadRecordRange(10, 19, lines));
    std::vector<std::string> records;
    for (const std::string& line : lines)
      if (line.find('>') != std::string::npos) records.push_back(line);
    ASSERT_EQ(records.size(), 10u);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(records[i], panel.RecordLine(10 + i));
  }
}

// ---- nothing of a reply that was given up reaches the next command ----

// Each exchange below ends before its reply has (an exchange ends at the first
// poll that holds "error" or a fatal word, or at its time-out); the rest of that
// reply, its "OK" included, must not answer the next command.
TEST_F(DevKorvantTest, RestOfAReplyGivenUpIsNoAnswerToTheNext) {
  VirtualPanel::Pacing pacing;
  pacing.emulateLine = true;
  panel.SetPacing(pacing);
  modem->QuietGapMs = 150;
  panel.SetValue("object", "0050");
  struct Case {
    const char* what;
    const char* value;
    std::function<void()> giveUp;
  } cases[] = {
      {"error inside a value", "ERRORS.NET.EXAMPLE.ORG",
       [this] {
         std::string reply;
         EXPECT_FALSE(dev->SendCommandShort("GAPN", reply, true));
       }},
      {"late reply", "late.example",
       [this] {
         ShortTimeouts(150);
         panel.AddFault(VirtualPanel::Fault::Delay("+GAPN", 200));
         std::string reply;
         EXPECT_FALSE(dev->SendCommandShort("GAPN", reply, true));
         dev->SetTimeouts(TDevKorvantTimeouts());
       }},
      {"fatal word inside a value", "busy.example.net",
       [this] {
         std::string value;
         EXPECT_THROW(dev->ReadGApn(value), TModemException);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    panel.SetValue("GAPN", c.value);
    c.giveUp();
    int32_t object = -1;
    EXPECT_TRUE(dev->ReadObject(object));
    EXPECT_EQ(object, 50);
  }
}

}  // namespace
