#pragma once
// The device session of Kortrans: one worker thread per connection. It opens the
// port with its own transport and receive thread, opens the panel's cable
// session, reads the firmware version, then waits for one command from the
// window (history to the database or to a history text file), runs that one
// transfer, closes the cable session and the port, and ends.
//
// No Qt here: events are plain callbacks fired on the session thread, in order;
// the window wraps each into a blocking call on its own thread, and while it
// waits for the session to end (WaitFor) it keeps serving them (poll Finished()).
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "link/panel_reply.h"
#include "transfer/core/history_pager.h"

class TMyDB;
struct TMSOpt;
class TKorvantPort;

// Serial settings handed in by the window.
struct TNewInDcb {
  std::string PortName;     // "ttyUSB0", "/dev/ttyUSB0", or a pty path
  int32_t BaudRate = 19200;
  uint8_t Parity = 0;       // only logged; the line is always set to no parity
  uint8_t ByteSize = 8;
  uint8_t StopBits = 1;
};

// Events of the session; each may be left empty.
struct TKorvantEvents {
  std::function<void(const std::string&)> OnMessage;  // a log line
  std::function<void(const std::string&)> OnVersion;  // status bar: firmware
  std::function<void(const std::string&)> OnPort;     // status bar: port
  std::function<void(bool)> OnConnected;
  std::function<void(bool)> OnMenus;
  std::function<void(int)> OnObject;
  std::function<void(int)> OnProgressMax;
  std::function<void(int)> OnProgressStep;
};

// Waits are counted in polls; tests shorten them here, the product keeps these.
struct TKorvantTimings {
  int PollMs = 10;              // one poll
  uint16_t CablePolls = 100;    // "CABLE CONNECT" and "CABLE DISCONNECT"
  uint16_t VersionPolls = 50;   // "+v"
  uint16_t QueryPolls = 150;    // "+object", "+servpswd", "+PGPS", "+point"
  uint16_t ReadPolls = 3000;    // one "+read" page
  uint16_t Tries = 3;
  int IdleSleepMs = 50;         // command loop
  int RtsPulseMs = 100;         // each half of the RTS pulse
  // How long the line must stay quiet before an "OK" at the end of the last
  // line counts as the reply's end (link/panel_reply.h), in ms.
  int QuietGapMs = panelreply::kQuietGapMs;
};

class TKorvantThread {
 public:
  enum : uint8_t { kIdle = 0, kToDatabase = 1, kToFile = 2 };

  // Created suspended. Creates the database object with opt, which connects at
  // once on the calling thread (a failure leaves it unconnected).
  TKorvantThread(const TNewInDcb& dcb, const TMSOpt& opt,
                 const TKorvantTimings& timings = TKorvantTimings());
  // Terminates and waits for the thread.
  ~TKorvantThread();
  TKorvantThread(const TKorvantThread&) = delete;
  TKorvantThread& operator=(const TKorvantThread&) = delete;

  TKorvantEvents Events;  // assign before Start

  void Start();

  // A transfer: set ToDB and the file name first, then the command
  // (kToDatabase with ToDB true and no file name; kToFile with the file name).
  void SetToDB(bool toDB) { toDB_ = toDB; }
  void SetFileName(const std::string& fileName);
  void SetCommand(uint8_t code);

  // New database settings, while the session is idle; errors are swallowed.
  void ReconnectDatabase(const TMSOpt& opt);
  bool DatabaseConnected() const;

  void Terminate();
  bool Terminated() const { return terminated_; }
  bool Finished() const { return finished_; }
  void WaitFor();

 private:
  void Execute();
  void Session();
  void Transfer();
  bool OpenLink();
  bool CableConnect();
  void CableDisconnect();
  void IdleSleep();
  void FillPosition(int obj, int rid, bool wrapped);
  bool ReadVersion();
  bool CheckObject(int& obj);
  bool ReadObjectAndPassword(int& obj, std::string& password);
  bool ReadPosition(int obj);
  bool ReadPoint(int& rid);
  void ReadHistory(int obj);
  bool ReadRecordRange(int first, int last, TRecordList& list);
  bool StoreRecords(int obj, const TRecordList& page);

  void SendLine(const std::string& cmd);
  bool WaitReply(const std::string& cmd, const std::string& expected, uint16_t polls, bool ignoreStop);
  void SettleLine();
  bool SendCommand(const std::string& cmd, const std::string& expected, uint16_t polls,
                   uint16_t tries, bool ignoreStop);

  void DoMessage(const std::string& text);
  void DoVersion(const std::string& text);
  void DoPort(const std::string& text);
  void DoConnected(bool b);
  void DoMenus(bool b);
  void DoObject(int n);
  void DoProgressMax(int n);
  void DoProgressStep(int n);

  TNewInDcb dcb_;
  TKorvantTimings timings_;
  std::unique_ptr<TMyDB> FDB;
  std::unique_ptr<TKorvantPort> port_;
  std::unique_ptr<THistoryPager> pager_;

  std::atomic<uint8_t> command_{kIdle};
  std::atomic<bool> toDB_{true};
  std::mutex fileNameLock_;
  std::string fileName_;
  std::atomic<bool> terminated_{false};
  std::mutex wakeLock_;
  std::condition_variable wake_;     // idle sleeps end early on a command or a stop
  std::atomic<bool> finished_{false};
  std::thread thread_;

  int FMajor = -1, FMinor = -1;
  std::string FVersion;
  std::string FLastReply;              // CP1251, as received
  bool replyOpen_ = false;             // the last wait did not see its reply end
  uint64_t lastByteMs_ = 0;            // when the last byte of a reply arrived
  uint64_t waitEndMs_ = 0;             // when the last wait ended
  std::vector<std::string> FHeader;    // history text file header (UTF-8)
  bool toDBNow_ = true;                // ToDB of the running transfer
  std::string fileNow_;                // file of the running transfer
};
