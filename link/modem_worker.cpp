/*
 * Carries every text exchange with the panel or modem and keeps the line in step between
 * exchanges. SendAndWait sends a command, and WaitReplyTo polls the port, adding each read to the
 * reply with refusals cut across the poll seam. The wait ends when the panel_reply rules find a
 * terminator, either complete or followed by a quiet gap. Every read is checked for fatal modem
 * words, which throw, and for "error", which fails the try. A wait that ends without its reply
 * leaves FReplyOpen set, so the next Drain lets the line fall quiet before anything more is sent.
 */
#include "link/modem_worker.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "link/panel_refusal.h"
#include "link/shared_texts.h"
#include "platform/clock.h"

namespace {

std::string LowerLatin(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

void SleepMs(int ms) {
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Appends what one poll read to the reply. Each read has its refusals cut out
// already; one whose letters came in two polls is cut here, so that a refusal
// split across polls never reads as "OK".
void AppendCuttingRefusals(std::string& reply, const std::string& part) {
  // CutRefusals rescans from the old length, so a read ending in "N" followed by one starting
  // "OK\r\n" leaves only "\r\n".
  const size_t seam = reply.size();
  reply += part;
  panelreply::CutRefusals(reply, seam);
}

}  // namespace

TModemWorker::TModemWorker(TComPortWorker* port, const std::string& phone, bool waitRegistration,
                           TLogWriter* log, bool ownsPort)
    : FPort(port), FOwnsPort(ownsPort), FLog(log), FPhone(phone), FWaitRegistration(waitRegistration) {}

TModemWorker::~TModemWorker() {
  if (FOwnsPort) {
    // Anything the port's destructor throws is swallowed, so this destructor never raises.
    try {
      delete FPort;
    } catch (...) {
    }
  }
}

bool TModemWorker::SendAndWait(const std::string& cmd, std::string& reply, const std::string& expected,
                               int tries, int timeoutMs, bool logIt) {
  reply.clear();
  const std::string line = cmd + "\r\n";
  // Each try drains leftovers and restarts from an empty reply, so reply holds only the last try's
  // answer.
  for (int t = 0; t < tries; ++t) {
    if (FAbort) return false;
    Drain();
    reply.clear();
    FPort->WriteString(line);
    if (logIt) Log("#Modem<-: " + line);
    // cmd is passed without CR LF as the echo, so the panel's copy of the line never ends the
    // wait.
    const bool ok = WaitReplyTo(reply, timeoutMs, expected.empty() ? std::string("\r\n") : expected, cmd);
    if (logIt) Log("@Modem->: " + reply);
    if (ok) return true;
    SleepMs(10);
  }
  return false;
}

bool TModemWorker::SendExpect(const std::string& cmd, const std::string& expected, int tries, int timeoutMs) {
  std::string reply;
  return SendAndWait(cmd, reply, expected, tries, timeoutMs, true);
}

bool TModemWorker::WaitReply(std::string& reply, int timeoutMs, const std::string& expected) {
  return WaitReplyTo(reply, timeoutMs, expected, std::string());
}

bool TModemWorker::WaitReplyTo(std::string& reply, int timeoutMs, const std::string& expected,
                               const std::string& echo) {
  reply.clear();
  FReplyOpen = true;
  // Whatever way this wait ends without its reply, the line is quiet only once
  // nothing has come for a while after it.
  struct TMarkEnd {
    uint64_t& at;
    ~TMarkEnd() { at = MonotonicMs(); }
  } markEnd{FWaitEndMs};
  const uint64_t start = MonotonicMs();
  const panelreply::TReplyRules rules{expected, true, echo};
  for (;;) {
    if (FAbort) return false;
    std::string part;
    FPort->ReadAvailable(part);
    const uint64_t now = MonotonicMs();
    // FLastByteMs moves only when bytes arrive, so quiet measures the time since the last byte.
    if (!part.empty()) FLastByteMs = now;
    AppendCuttingRefusals(reply, part);
    // Fatal words are checked first, so a "no carrier" reply throws rather than counting as an
    // error.
    CheckFatalReply(reply);
    if (CheckErrorReply(reply)) return false;
    const panelreply::TReplyEnd end = panelreply::ReplyEnd(reply, rules);
    const int64_t quiet = static_cast<int64_t>(now - FLastByteMs);
    const bool pending = end == panelreply::TReplyEnd::kIfQuiet;
    // Example: with QuietGapMs 100 and "OK" closing the last line at 1000 ms with no line end yet,
    // the wait returns at 1100 ms if nothing more comes.
    if (end == panelreply::TReplyEnd::kComplete || (pending && quiet >= QuietGapMs)) {
      FReplyOpen = false;
      return true;
    }
    // A terminator that came in time may show its end a little after the time-out.
    if (static_cast<int64_t>(now - start) > static_cast<int64_t>(timeoutMs) + (pending ? QuietGapMs : 0))
      return false;
    // While a terminator is pending, the pause is shortened so that the poll lands when the quiet
    // gap is reached.
    FPort->PausePoll(pending ? static_cast<int>(std::min<int64_t>(TComPortWorker::kPollPauseMs, QuietGapMs - quiet))
                             : TComPortWorker::kPollPauseMs);
  }
}

void TModemWorker::Drain() {
  if (FAbort) return;
  std::string s;
  FPort->ReadAvailable(s);
  CheckFatalReply(s);
  // After a reply that ended cleanly, the single read above is enough.
  if (!FReplyOpen) return;
  // The rest of a reply that was given up, or a late one, may still be on its way.
  const uint64_t giveUp = MonotonicMs() + static_cast<uint64_t>(kSettleRounds) * QuietGapMs;
  for (;;) {
    if (!s.empty()) FLastByteMs = MonotonicMs();
    // Quiet counts from the later of the last byte and the end of the last wait.
    const int64_t quiet = static_cast<int64_t>(MonotonicMs() - std::max(FLastByteMs, FWaitEndMs));
    if (quiet >= QuietGapMs || FAbort || MonotonicMs() >= giveUp) break;
    FPort->PausePoll(static_cast<int>(std::min<int64_t>(TComPortWorker::kPollPauseMs, QuietGapMs - quiet)));
    FPort->ReadAvailable(s);
    CheckFatalReply(s);
  }
  FReplyOpen = false;
}

void TModemWorker::CheckFatalReply(const std::string& reply) {
  // Letters are lowered and any substring counts, so "BUSY" anywhere in the reply throws.
  const std::string text = LowerLatin(reply);
  const TSharedTexts& t = SharedTexts();  // one language for the whole message
  const struct {
    const char* word;
    const std::string& message;
  } fatal[] = {{"busy", t.strstr13},
               {"no carrier", t.strstr14},
               {"no dialtone", t.strstr15},
               {"disconnect", t.strstr16},
               {"no answer", t.strstr17}};
  for (const auto& f : fatal)
    if (text.find(f.word) != std::string::npos) throw TModemException(f.message);
}

bool TModemWorker::CheckErrorReply(const std::string& reply) {
  // A reply without "error" resets the count, so only replies in a row reach the throw at three.
  if (LowerLatin(reply).find("error") == std::string::npos) {
    FErrorCount = 0;
    return false;
  }
  ++FErrorCount;
  if (FErrorCount == 3) throw TModemException(SharedTexts().strstr12);
  return true;
}

bool TModemWorker::Reset() { return SendExpect("ATZ", "OK", 3, AtTimeoutMs); }

bool TModemWorker::SendAT() { return SendExpect("AT", "OK", 2, AtTimeoutMs); }

bool TModemWorker::CheckRegistration() {
  std::string reply;
  if (!SendAndWait("AT+CREG?", reply, "OK", 3, AtTimeoutMs, true)) return false;
  std::string compact;
  // Spaces are dropped and letters lowered, so "+CREG: 0,1" matches "+creg:0,1".
  for (char c : reply)
    if (c != ' ') compact.push_back(c);
  compact = LowerLatin(compact);
  // Registered in the home network (status 1) or roaming (status 5).
  return compact.find("+creg:0,1") != std::string::npos || compact.find("+creg:0,5") != std::string::npos;
}

bool TModemWorker::SetBearer() { return SendExpect("AT+CBST=7,0,1", "OK", 2, AtTimeoutMs); }

// Only one try is made, waiting for "CONNECT" up to DialTimeoutMs.
bool TModemWorker::Dial() { return SendExpect("ATD" + FPhone, "CONNECT", 1, DialTimeoutMs); }

bool TModemWorker::HangUp() { return SendExpect("ATH", "OK", 2, AtTimeoutMs); }

bool TModemWorker::EscapeToCommand() {
  if (FAbort) return false;
  // Leftovers are drained before "+++"; no reply is read, only EscapePauseMs passes.
  Drain();
  FPort->WriteString("+++");
  SleepMs(EscapePauseMs);
  return true;
}

void TModemWorker::PulseRTS() {
  if (FAbort) return;
  if (FRtsPulseHigh) {
    SetRTS();
    SleepMs(RtsPulseMs);
    ClrRTS();
  } else {
    ClrRTS();
    SleepMs(RtsPulseMs);
    SetRTS();
  }
  // The restored level is held for a second RtsPulseMs, so the pulse takes 2 s at the default 1000
  // ms.
  SleepMs(RtsPulseMs);
}

void TModemWorker::SetRTS() { FPort->SetRTS(); }

void TModemWorker::ClrRTS() { FPort->ClrRTS(); }

void TModemWorker::Log(const std::string& s) {
  if (FLog) FLog->Write(s);
}
