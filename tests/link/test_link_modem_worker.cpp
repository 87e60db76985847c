// The modem worker and its exchange primitive over a real pseudo-terminal;
// the test plays the panel or the GSM modem.
#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "line_fixture.h"
#include "link/modem_worker.h"
#include "link/shared_texts.h"
#include "platform/clock.h"
#include "platform/language.h"

namespace {

class ModemWorkerTest : public LineTest {
 protected:
  void SetUp() override {
    LineTest::SetUp();
    modem = std::make_unique<TModemWorker>(port.get(), "", false, &log, false);
    modem->AtTimeoutMs = 150;
    modem->DialTimeoutMs = 150;
    modem->RtsPulseMs = 10;
    modem->QuietGapMs = 20;
    SetActiveLanguage(TLanguage::English);
  }
  // The message of the TModemException that f raises ("" when none).
  static std::string Raised(const std::function<void()>& f) {
    try {
      f();
    } catch (const TModemException& e) {
      return e.what();
    }
    return "";
  }
  // Puts bytes into the client's input queue and waits until they are there.
  void Pending(const std::string& bytes) {
    pty.Write(bytes);
    const uint64_t end = MonotonicMs() + 10000;
    while (port->Comm()->GetQueueCount(0) < bytes.size() && MonotonicMs() < end)
      std::this_thread::sleep_for(1ms);
    ASSERT_GE(port->Comm()->GetQueueCount(0), bytes.size());
  }

  std::unique_ptr<TModemWorker> modem;
};

TEST_F(ModemWorkerTest, ExchangeWritesTheLineAndReturnsTheReply) {
  ScriptedPeer peer(pty, {"\r\n>123\r\nOK\r\n"});
  std::string reply;
  EXPECT_TRUE(modem->SendAndWait("+VER", reply, "OK", 1, 2000, true));
  EXPECT_EQ(reply, "\r\n>123\r\nOK\r\n");
  EXPECT_EQ(peer.Received(), (std::vector<std::string>{"+VER\r\n"}));
  EXPECT_EQ(log.Lines(), (std::vector<std::string>{"#Modem<-: +VER\r\n", "@Modem->: \r\n>123\r\nOK\r\n"}));
}

TEST_F(ModemWorkerTest, UnloggedExchangeWritesNoLogLines) {
  ScriptedPeer peer(pty, {"OK\r\n"});
  std::string reply;
  EXPECT_TRUE(modem->SendAndWait("+VER", reply, "OK", 1, 2000, false));
  EXPECT_TRUE(log.Lines().empty());
}

TEST_F(ModemWorkerTest, NoTriesSendsNothing) {
  std::string reply = "old";
  EXPECT_FALSE(modem->SendAndWait("+VER", reply, "OK", 0, 2000, true));
  EXPECT_EQ(reply, "");
  EXPECT_EQ(Sent(), "");
  EXPECT_TRUE(log.Lines().empty());
}

TEST_F(ModemWorkerTest, EmptyExpectedWaitsForALineEnd) {
  ScriptedPeer peer(pty, {">7", "\r\n"});
  std::string reply;
  EXPECT_FALSE(modem->SendAndWait("+A", reply, "", 1, 1000, false));
  EXPECT_EQ(reply, ">7");
  EXPECT_TRUE(modem->SendAndWait("+B", reply, "", 1, 2000, false));
  EXPECT_EQ(reply, "\r\n");
}

TEST_F(ModemWorkerTest, RefusalNokNeverReadsAsOk) {
  struct Case {
    std::string reply;
    bool ok;
  } cases[] = {{"NOK\r\n", false}, {"OK\r\n", true}, {"ok\r\n", true}, {"\r\nnok\r\n", true}};
  // (the panel's refusal is upper case; a lower-case "nok" is no refusal)
  for (const Case& c : cases) {
    ScriptedPeer peer(pty, {c.reply});
    std::string reply;
    // A reply that reads as OK ends the wait, however long it may be.
    EXPECT_EQ(modem->SendAndWait("+SET", reply, "OK", 1, c.ok ? 5000 : 150, false), c.ok) << c.reply;
  }
}

TEST_F(ModemWorkerTest, RefusalSplitAcrossTwoPollsNeverReadsAsOk) {
  std::thread peer([&] {
    pty.Read(2000ms, "\r\n");
    pty.Write("N");
    std::this_thread::sleep_for(20ms);
    pty.Write("OK\r\n");
  });
  std::string reply;
  EXPECT_FALSE(modem->SendAndWait("+SET", reply, "OK", 1, 1000, false));
  EXPECT_EQ(reply, "\r\n");
  peer.join();
}

// A reply that comes in parts with pauses between them: it ends at an "OK"
// line, or at an "OK" at the end of the last line once the line stays quiet,
// never at the letters "OK" inside a value or in the echo of the command.
TEST_F(ModemWorkerTest, ReplyEndsOnlyAtItsOwnOk) {
  modem->QuietGapMs = 250;
  const int stallMs = 60;
  struct Case {
    const char* cmd;
    std::vector<std::string> parts;  // written with a stall between them
  } cases[] = {
      {"+servpswd", {"servpswd>BOOK", "1234\r\nOK\r\n"}},
      {"+GAPN", {"GAPN>BOOK", "S\r\nOK\r\n"}},
      {"+GAPN", {"GAPN>FACEBOOK\r\n", "OK\r\n"}},
      {"+GAPN", {"GAPN>ok\n", "OK\n"}},
      {"+servpswd", {"servpswd>BOOK", "1234OK"}},  // no line end at all
      {"+GAPNFACEBOOK", {"+GAPNFACEBOOK\r\n", "OK\r\n"}},  // the echo of a write
  };
  for (const Case& c : cases) {
    std::thread peer([&] {
      pty.Read(2000ms, "\r\n");
      for (size_t i = 0; i < c.parts.size(); ++i) {
        if (i) std::this_thread::sleep_for(std::chrono::milliseconds(stallMs));
        pty.Write(c.parts[i]);
      }
    });
    std::string reply, whole;
    for (const std::string& p : c.parts) whole += p;
    EXPECT_TRUE(modem->SendAndWait(c.cmd, reply, "OK", 1, 3000, false)) << whole;
    EXPECT_EQ(reply, whole);
    peer.join();
  }
}

TEST_F(ModemWorkerTest, FatalWordsRaiseTheActiveLanguagesTextEvenWithTheExpectedReply) {
  struct Case {
    std::string reply;
    std::string TSharedTexts::*text;
  } cases[] = {{"OK\r\nBUSY\r\n", &TSharedTexts::strstr13},
               {"no carrier", &TSharedTexts::strstr14},
               {"NO DIALTONE", &TSharedTexts::strstr15},
               {"Disconnect", &TSharedTexts::strstr16},
               {"NO ANSWER\r\nOK", &TSharedTexts::strstr17},
               {"BUSY NO CARRIER", &TSharedTexts::strstr13}};
  for (const Case& c : cases) {
    ScriptedPeer peer(pty, {c.reply});
    std::string reply;
    EXPECT_EQ(Raised([&] { modem->SendAndWait("ATD", reply, "OK", 1, 2000, false); }),
              SharedTextsFor(TLanguage::English).*c.text)
        << c.reply;
  }
  EXPECT_EQ(SharedTextsFor(TLanguage::English).strstr13, "ERROR! Line is BUSY!");
}

TEST_F(ModemWorkerTest, BusyRaisesInRussianWhenRussianIsActive) {
  SetActiveLanguage(TLanguage::Russian);
  ScriptedPeer peer(pty, {"BUSY\r\n"});
  std::string reply;
  EXPECT_EQ(Raised([&] { modem->SendAndWait("ATD", reply, "CONNECT", 1, 2000, true); }),
            "ОШИБКА! Линия занята(BUSY)!");
}

TEST_F(ModemWorkerTest, FatalWordInPendingInputRaisesBeforeAnythingIsWritten) {
  Pending("\r\nNO CARRIER\r\n");
  std::string reply;
  EXPECT_EQ(Raised([&] { modem->SendAndWait("+VER", reply, "OK", 3, 2000, true); }),
            "ERROR! Cannot establish connection or NO CARRIER!");
  EXPECT_EQ(Sent(), "");
}

TEST_F(ModemWorkerTest, ThirdWaitInARowOpeningWithErrorRaises) {
  std::string reply;
  for (int i = 0; i < 2; ++i) {
    Pending("ERROR\r\n");
    EXPECT_FALSE(modem->WaitReply(reply, 1000, "OK"));
    EXPECT_EQ(modem->FErrorCount, i + 1);
  }
  Pending("ERROR\r\n");
  EXPECT_EQ(Raised([&] { modem->WaitReply(reply, 1000, "OK"); }), "ERROR! Too many errors from modem!");
  // The raise keeps the count: a fourth such wait fails without raising.
  Pending("ERROR\r\n");
  EXPECT_EQ(Raised([&] { EXPECT_FALSE(modem->WaitReply(reply, 1000, "OK")); }), "");
  EXPECT_EQ(modem->FErrorCount, 4);
}

TEST_F(ModemWorkerTest, AnEmptyFirstPollResetsTheErrorCount) {
  std::string reply;
  for (int i = 0; i < 2; ++i) {
    Pending("ERROR\r\n");
    EXPECT_FALSE(modem->WaitReply(reply, 1000, "OK"));
  }
  EXPECT_FALSE(modem->WaitReply(reply, 30, "OK"));  // silence: the count starts again
  EXPECT_EQ(modem->FErrorCount, 0);
  for (int i = 0; i < 2; ++i) {
    Pending("ERROR\r\n");
    EXPECT_FALSE(modem->WaitReply(reply, 1000, "OK"));
  }
  EXPECT_EQ(modem->FErrorCount, 2);
}

TEST_F(ModemWorkerTest, FailedTriesLeaveTheLastTrysReply) {
  ScriptedPeer peer(pty, {"first", "second"});
  std::string reply;
  EXPECT_FALSE(modem->SendAndWait("+VER", reply, "OK", 2, 120, true));
  EXPECT_EQ(reply, "second");
  EXPECT_EQ(peer.Received(), (std::vector<std::string>{"+VER\r\n", "+VER\r\n"}));
}

TEST_F(ModemWorkerTest, AbortStopsBeforeWritingUntilReset) {
  modem->Abort();
  std::string reply;
  EXPECT_FALSE(modem->SendAndWait("+VER", reply, "OK", 3, 2000, true));
  EXPECT_EQ(reply, "");
  EXPECT_FALSE(modem->EscapeToCommand());
  modem->PulseRTS();
  EXPECT_EQ(Sent(), "");
  EXPECT_TRUE(log.Lines().empty());

  modem->ResetAbort();
  ScriptedPeer peer(pty, {"OK\r\n"});
  EXPECT_TRUE(modem->SendAndWait("+VER", reply, "OK", 1, 2000, false));
}

TEST_F(ModemWorkerTest, AbortDuringAWaitEndsItAtTheNextPoll) {
  std::thread canceller([&] {
    std::this_thread::sleep_for(100ms);
    modem->Abort();
  });
  std::string reply;
  const uint64_t start = MonotonicMs();
  EXPECT_FALSE(modem->SendAndWait("+VER", reply, "OK", 3, 10000, false));
  EXPECT_LT(MonotonicMs() - start, 2000u);
  canceller.join();
  EXPECT_EQ(Sent(), "+VER\r\n");  // one try only
}

TEST_F(ModemWorkerTest, CheckRegistrationReplyForms) {
  struct Case {
    std::string reply;
    bool registered;
  } cases[] = {
      {"\r\n+CREG: 0,5\r\n\r\nOK\r\n", true},  // roaming, blank after the colon, upper case
      {"+creg:0,1\r\nOK\r\n", true},           // home network
      {"+CREG: 0, 1\r\nOK\r\n", true},         // every blank goes
      {"+CREG: 0,2\r\nOK\r\n", false},         // searching
      {"+CREG: 1,1\r\nOK\r\n", false},         // another mode
  };
  // Each reply ends its wait; the time-out only bounds a peer run late.
  modem->AtTimeoutMs = 10000;
  for (const Case& c : cases) {
    ScriptedPeer peer(pty, {c.reply});
    EXPECT_EQ(modem->CheckRegistration(), c.registered) << c.reply;
  }
  modem->AtTimeoutMs = 150;
  ScriptedPeer silent(pty, {"+CREG: 0,1\r\n", "+CREG: 0,1\r\n", "+CREG: 0,1\r\n"});  // no "OK"
  EXPECT_FALSE(modem->CheckRegistration());
}

TEST_F(ModemWorkerTest, SingleCommandsPutTheirExactBytesOnTheLine) {
  struct Case {
    const char* name;
    std::function<bool(TModemWorker&)> run;
    std::string line;
    std::string answer;
    int tries;  // lines sent when nobody answers
  } cases[] = {
      {"Reset", &TModemWorker::Reset, "ATZ\r\n", "OK\r\n", 3},
      {"SendAT", &TModemWorker::SendAT, "AT\r\n", "OK\r\n", 2},
      {"CheckRegistration", &TModemWorker::CheckRegistration, "AT+CREG?\r\n", "+CREG: 0,1\r\nOK\r\n", 3},
      {"SetBearer", &TModemWorker::SetBearer, "AT+CBST=7,0,1\r\n", "OK\r\n", 2},
      {"Dial", &TModemWorker::Dial, "ATD\r\n", "CONNECT 9600\r\n", 1},
      {"HangUp", &TModemWorker::HangUp, "ATH\r\n", "OK\r\n", 2},
  };
  for (const Case& c : cases) {
    {
      // The answer ends the wait when it comes; the time-out only bounds a
      // peer thread that a busy machine runs late.
      modem->AtTimeoutMs = modem->DialTimeoutMs = 10000;
      ScriptedPeer peer(pty, {c.answer});
      EXPECT_TRUE(c.run(*modem)) << c.name;
      EXPECT_EQ(peer.Received(), std::vector<std::string>{c.line}) << c.name;
    }
    // Nobody answers: each try waits out its short time-out.
    modem->AtTimeoutMs = modem->DialTimeoutMs = 150;
    EXPECT_FALSE(c.run(*modem)) << c.name;
    std::string all;
    for (int i = 0; i < c.tries; ++i) all += c.line;
    EXPECT_EQ(Sent(), all) << c.name;
  }
}

TEST_F(ModemWorkerTest, DialCallsThePhoneNumber) {
  TModemWorker dialler(port.get(), "+79001234567", true, &log, false);
  EXPECT_EQ(dialler.GetPhone(), "+79001234567");
  EXPECT_TRUE(dialler.GetWaitRegistration());
  ScriptedPeer peer(pty, {"\r\nCONNECT 9600\r\n"});
  EXPECT_TRUE(dialler.Dial());
  EXPECT_EQ(peer.Received(), std::vector<std::string>{"ATD+79001234567\r\n"});
}

TEST_F(ModemWorkerTest, EscapeToCommandSendsThreePlusSignsAlone) {
  Pending("stale");
  EXPECT_TRUE(modem->EscapeToCommand());
  EXPECT_EQ(Sent(), "+++");
  std::string s;
  port->ReadAvailable(s);
  EXPECT_EQ(s, "");  // pending input was drained first
}

TEST_F(ModemWorkerTest, RtsPulseOnAPseudoTerminal) {
  modem->PulseRTS();
  EXPECT_EQ(log.Lines(),
            (std::vector<std::string>{"ClrRTS", "Error ClrRTS", "SetRTS", "Error SetRTS"}));
  modem->FRtsPulseHigh = true;
  const uint64_t start = MonotonicMs();
  modem->PulseRTS();
  EXPECT_GE(MonotonicMs() - start, 20u);  // two pauses
  EXPECT_EQ(log.Lines().size(), 8u);
  EXPECT_EQ(log.Lines()[4], "SetRTS");
  EXPECT_EQ(log.Lines()[6], "ClrRTS");
}

TEST(ModemWorkerOwnership, OwnedPortIsFreedWithTheWorker) {
  PtyPair pty;
  auto* port = new TComPortWorker(pty.SlavePath(), 0, nullptr, true);
  port->Reopen();
  { TModemWorker modem(port, "", false, nullptr, true); }
  // The port was closed and freed: the device opens again.
  TComPortWorker again(pty.SlavePath(), 0, nullptr, true);
  EXPECT_NO_THROW(again.Reopen());
}

}  // namespace
