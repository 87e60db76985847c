#pragma once
// The exchange layer: every text exchange with the panel (over the cable or a
// GSM data call) goes through SendAndWait. Also the single AT commands of a
// data call, the escape to command mode and the RTS pulse.
#include <atomic>
#include <stdexcept>
#include <string>

#include "link/com_port_worker.h"
#include "link/log_writer.h"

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
  // Raises TModemException on a fatal modem word or a third "error" reply in
  // a row; EDeviceError passes through.
  bool SendAndWait(const std::string& cmd, std::string& reply, const std::string& expected, int tries,
                   int timeoutMs, bool logIt);
  // SendAndWait with logging, reply dropped.
  bool SendExpect(const std::string& cmd, const std::string& expected, int tries, int timeoutMs);
  // One try's wait: polls every 50 ms (earlier when bytes arrive). A "NOK"
  // whose letters come in two polls is cut out like one read in a single poll.
  bool WaitReply(std::string& reply, int timeoutMs, const std::string& expected);
  // Reads and drops pending input; raises on a fatal word in it.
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

  TComPortWorker* FPort;          // the line; reachable for direct calls
  std::atomic<bool> FAbort{false};  // written by another thread
  bool FRtsPulseHigh = false;     // set before the exchanging thread starts
  int FErrorCount = 0;            // replies holding "error" in a row

 private:
  bool FOwnsPort;
  TLogWriter* FLog;  // not owned
  std::string FPhone;
  bool FWaitRegistration;
};
