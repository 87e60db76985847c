#pragma once
// The exchange layer: every text exchange with the panel (over the cable or a
// GSM data call) goes through SendAndWait. Also the single AT commands of a
// data call, the escape to command mode and the RTS pulse.
#include <atomic>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "link/com_port_worker.h"
#include "link/log_writer.h"
#include "link/panel_reply.h"

// The modem's error replies (busy line, no carrier, ...) and an unreadable
// firmware version; the message is a shared text in the active language.
class TModemException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TModemWorker {
 public:
  // port is not owned unless ownsPort. log may be null.
  TModemWorker(TComPortWorker* port, const std::string& phone, bool waitRegistration, TLogWriter* log,
               bool ownsPort);
  virtual ~TModemWorker();  // never raises
  TModemWorker(const TModemWorker&) = delete;
  TModemWorker& operator=(const TModemWorker&) = delete;

  // Sends cmd + CR LF and waits for `expected` (CR LF when empty), up to
  // `tries` times with timeoutMs each. Reply holds the last try's reply.
  // The reply ends at the expected text by the rules of link/panel_reply.h:
  // on a line of its own once that line has ended, or at the end of the last
  // line once the line has stayed quiet for QuietGapMs; never inside a value
  // still arriving, never in the panel's echo of cmd. Bytes left over from an
  // exchange that did not end cleanly are drained, once the line is quiet,
  // before the next line goes out.
  // Raises TModemException on a fatal modem word or a third "error" reply in
  // a row; EDeviceError passes through.
  bool SendAndWait(const std::string& cmd, std::string& reply, const std::string& expected, int tries,
                   int timeoutMs, bool logIt);
  // SendAndWait with logging, reply dropped.
  bool SendExpect(const std::string& cmd, const std::string& expected, int tries, int timeoutMs);
  // One try's wait: polls every 50 ms (earlier when bytes arrive). A refusal
  // whose letters come in two polls is cut out like one read in a single poll.
  // A terminator that arrives by the time-out may take up to QuietGapMs more
  // to show that the reply has ended.
  bool WaitReply(std::string& reply, int timeoutMs, const std::string& expected);
  // Reads and drops pending input; raises on a fatal word in it. After an
  // exchange that did not end cleanly (time-out, "error", abort, a fatal word)
  // it first lets the rest of that reply, or a late one, arrive: it reads until
  // the line has been quiet for QuietGapMs since that wait ended (at most
  // kSettleRounds gaps in all).
  void Drain();
  void CheckFatalReply(const std::string& reply);
  bool CheckErrorReply(const std::string& reply);

  // Single AT commands.
  bool Reset();              // "ATZ"
  bool SendAT();             // "AT"
  bool CheckRegistration();  // "AT+CREG?": registered at home or roaming
  bool SetBearer();          // "AT+CBST=7,0,1"
  bool Dial();               // "ATD" + phone, waits for "CONNECT"
  bool HangUp();             // "ATH"
  bool EscapeToCommand();    // "+++", no reply awaited

  // RTS pulse: low-high (or high-low with FRtsPulseHigh), 2 s in all.
  void PulseRTS();
  void SetRTS();
  void ClrRTS();
  void Log(const std::string& s);

  std::string GetPhone() const { return FPhone; }
  bool GetWaitRegistration() const { return FWaitRegistration; }
  void Abort() { FAbort = true; }
  void ResetAbort() { FAbort = false; }

  // Time-outs of the single commands (ms) and the pauses; tests shorten them.
  int AtTimeoutMs = 4500;
  int DialTimeoutMs = 90000;
  int RtsPulseMs = 1000;
  int EscapePauseMs = 50;
  // How long the line must stay quiet before a terminator at the end of the
  // last line counts as the reply's end (ms).
  int QuietGapMs = panelreply::kQuietGapMs;
  static constexpr int kSettleRounds = 8;

  TComPortWorker* FPort;          // the line; reachable for direct calls
  std::atomic<bool> FAbort{false};  // written by another thread
  bool FRtsPulseHigh = false;     // set before the exchanging thread starts
  int FErrorCount = 0;            // replies holding "error" in a row

 private:
  // The wait of one try; echo is the line sent (its echo never ends a reply).
  bool WaitReplyTo(std::string& reply, int timeoutMs, const std::string& expected, const std::string& echo);

  bool FOwnsPort;
  bool FReplyOpen = false;    // the last wait did not see its reply end
  uint64_t FLastByteMs = 0;   // when the last byte of a reply arrived
  uint64_t FWaitEndMs = 0;    // when the last wait ended
  TLogWriter* FLog;  // not owned
  std::string FPhone;
  bool FWaitRegistration;
};
