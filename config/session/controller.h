#pragma once
// TController: one connection to one panel. Runs the connect sequence (cable
// session or GSM data call), identifies the panel, serves the command loop's
// page routines and ends the session.
//
// Threads: Connect, KeepAlive, the page routines and Disconnect run on the
// command-loop thread (TMainThread). They never touch a widget: values, label
// colours, status texts and clicks go through the window's output queue, and
// the few changes that must be done before the controller goes on are blocking
// calls to the window's thread (UiSync::Call). The controller is created and
// destroyed on the window's thread.
//
// Exchanges from the window's thread (terminal line, master key) are handed to
// the command loop with RunOnLoop, so that they never overlap the loop's own
// exchanges on the line.
#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <QString>

#include "config/session/boot_exchange.h"
#include "config/session/disable_nesting.h"
#include "config/session/firmware_condition.h"

class TDevKorvant;
class TModemWorker;
class TformIncl;
class TSessionWindow;
struct TControlAddress;
struct TPageInfo;
struct TFieldBinding;
struct TFieldValue;

// Pauses and time-outs of the session. The product uses the defaults; tests
// shorten them.
struct TControllerTimings {
  int ReadyWaitMs = 55000;       // cable: wait for "AT+CMGDA" before "CABLE CONNECT"
  int IdentifyPauseMs = 1000;    // pause before the second version read
  int HangUpRtsMs = 1000;        // modem hang-up: RTS raised this long
  int ReadAllShowMs = 500;       // read all: the page is shown this long before it is read
  int KeepAliveMs = 11000;       // idle keep-alive period
  int RegistrationPollMs = 50;   // pause after a failed "AT+CREG?"
  int GpsPacketReads = 500;      // receiver reply: single-byte reads of 10 ms at most
  int GpsRetryPauseMs = 300;     // pause after a receiver reply that did not come or did not check
  int GpsAccessOffMs = 15000;    // wait for "OK" after "GPSACCESS_OFF"
};

class TController {
 public:
  // Created on the window's thread. `modemMode` is the connection kind chosen
  // in the connection dialog (the window shows the number in status panel 1);
  // `waitReady` is the connection dialog's "wait for device readiness" box.
  TController(TModemWorker* modem, TSessionWindow* window, bool modemMode,
              bool waitReady, const TControllerTimings& timings = TControllerTimings());
  ~TController();
  TController(const TController&) = delete;
  TController& operator=(const TController&) = delete;

  // ---- session ----
  bool Connect();
  bool IdentifyVersion();
  void Disconnect();
  void KeepAlive();
  void Cancel();      // any thread: FCancel and the modem worker's abort
  void ClearAbort();
  bool CableConnect();
  bool CableDisconnect();
  bool GetNewLineFlag() const { return Identity().newLine; }  // any thread
  // The panel's work mode ("+flagren"), kWorkModeUnread when it cannot be read.
  int32_t GetWorkMode();
  void DisableUI();   // nests: only the outermost pair locks and unlocks
  void EnableUI();

  // ---- pages (command loop) ----
  void SetPage(TformIncl* page);  // the command loop, as a read or write page command starts
  TformIncl* CurrentPage() const { return FCurrentPage.load(); }
  void ReadPage();
  void WritePage();
  void ReadAllPages();
  void WriteAllPages();
  void HighlightField(const TControlAddress& label, bool ok);
  // One result shown on several labels of a page: one field.
  void HighlightField(const QString& page, std::initializer_list<const char*> labels, bool ok);
  // A field of the run under way failed: its result shown red, or its value
  // not sent. Each field counts once, on its page, by the (first) label that
  // shows its result or by a name of its own; the end of Read all and Write
  // all says how many failed on which pages. A `page` that is no settings page
  // counts on the page under way.
  void CountFailedField(const QString& page, const QString& field);

  // ---- field rows of a page (command loop) ----
  // Reads or writes the page's rows in order (page_fields.h).
  void ReadFields(TformIncl& page);
  void WriteFields(TformIncl& page);
  // Both labels of a field, coloured with one result.
  void HighlightField(const TFieldBinding& field, bool ok);
  // One row's generic exchange (its `panel` codec): the value read is queued
  // for its control, the result colours its labels; a value that cannot be
  // sent fails the row alone. False when the row has no codec or failed.
  bool ReadField(const TFieldBinding& field);
  bool WriteField(const TFieldBinding& field, const TFieldValue& value);
  // Queues a value for the field's control(s).
  void PostFieldValue(const TFieldBinding& field, const TFieldValue& value);
  // The memo line of a field whose value could not be sent (named by its
  // label, or by `title` for a value that has no label of its own); the field
  // counts as failed.
  void FieldNotWritten(const TFieldBinding& field, const std::string& why);
  // ... naming the field by a title of its own (a field without a label). It
  // counts on the page under way, under `label` when a label shows its result.
  void FieldNotWritten(const QString& title, const std::string& why, const char* label = nullptr);
  // What identification learnt; any thread.
  TPanelIdentity Identity() const;
  // Identification (and a test that plays another firmware) sets the one
  // value; the command set is handed the family and line it speaks by.
  void SetIdentity(const TPanelIdentity& identity);

  // Runs on the window's thread while the loop waits: connected state and the
  // controls shown or hidden by firmware version.
  void ApplyFeatureGates();
  // The window the session runs under.
  TSessionWindow& Window() const { return *FWindow; }

  // ---- History page (command loop) ----
  void ReadHistoryPage();    // the newest page, or the page before the read-from override
  void ReadHistoryOlder();   // the page before the one shown
  void ReadHistoryNewer();   // the page after the one shown, across the ring's end
  bool ClearHistory();       // "+erase"; the positions start again
  void SyncReadPoint();      // "+nspoint": written from Edit1 when it holds text, else read into it
  // Queues one row per record, newest first, and keeps the page's positions.
  void ShowHistoryRecords(const std::vector<std::string>& list);

  // ---- GPS receiver (controller_gps.cpp) ----
  void ReadGpsPacket();    // command 36: the receiver's parameters
  void ToggleGpsAccess();  // command 37: the line passed through to the receiver, or back
  // Window's thread: sends a receiver packet between two loop exchanges.
  void WriteGpsPacket(const std::string& packet);

  // ---- Events page, outputs and key fobs (command loop) ----
  // events_exchange.cpp: the page's read and write, families 103 on and below.
  void ReadEventsPage();
  void ReadEventsPageOld();
  void WriteEventsPage();
  void WriteEventsPageOld();
  // outputs_fobs.cpp: commands 23 to 26.
  void ApplyOutputs();
  void StartFobLearning();
  void EndFobLearning();
  void DeleteFobs();

  // ---- Flags and Keys pages (controller_flags_keys.cpp) ----
  // Command 29: resets the panel's flags. The circles turn white only when the
  // panel accepted the reset; the button's label shows the result.
  void ResetFlags();
  // Command 35: the code of the key presented to the panel's reader, into the
  // key dialog that asked for it. A failed read shows nothing; a code that
  // comes after its dialog was closed is dropped.
  void ReadPresentedKey();

  // ---- exchanges asked for on the window's thread ----
  // Runs `exchange` on the command-loop thread between two commands and waits
  // for it. The window stays live meanwhile: its events and the loop's
  // synchronised calls are served (the window may even end the session; the
  // wait then ends with the exchange). Before the loop has started it runs at
  // once on the caller's thread; once the loop has ended (or while another
  // exchange is handed to it) it raises EDeviceError. Exceptions come back to
  // the caller.
  void RunOnLoop(const std::function<void()>& exchange);
  // Called by the loop between commands.
  void ServeLoopRequests();
  void SetLoopRunning(bool running);

  // The terminal's raw line (no "+" added), "OK" awaited, 3 tries of 2000 ms.
  bool SendTerminalLine(const std::string& line);
  // "+masterkey" + current + new; the keys never reach the log in clear.
  bool SendMasterKey(const std::string& currentKey, const std::string& newKey,
                     std::string& reply);

  // ---- boot loader (controller_boot.cpp) ----
  // "+" + word + CR LF, "OK" awaited, one try of 2500 ms ("BL", "v"), 60000 ms
  // ("BE", the end command) or 15000 ms (a data block). On the window's thread
  // each first lets pending window events run. True when "OK" came in time.
  bool SendBootCommand(const std::string& word, std::string& reply, bool logIt);
  bool SendBootLongCommand(const std::string& word, std::string& reply, bool logIt);
  bool SendBootBlock(const std::string& word, std::string& reply, bool logIt);
  // The three senders for the boot-loader exchange.
  TBootLink BootLink();

  // ---- state read by the window, the pages and the gates ----
  TDevKorvant* Device() const { return FDevice; }
  TModemWorker* Modem() const { return FModem; }
  bool ModemMode() const { return FModemMode; }

  std::atomic<TformIncl*> FCurrentPage{nullptr};
  TModemWorker* FModem;
  uint64_t FLastKeepAlive = 0;  // monotonic ms of the last keep-alive read
  int32_t FHistoryBackPos = -1;
  int32_t FHistoryFwdPos = -1;
  std::atomic<bool> FCancel{false};
  std::atomic<bool> FGpsAccess{false};
  TDevKorvant* FDevice;
  std::atomic<bool> FKeepAliveOff{false};
  std::atomic<bool> FDisconnectOnEnd{true};
  // The connect found a firmware shell this program does not work with; the
  // window ends the session even when Connect returned True.
  std::atomic<bool> FShellRejected{false};

 private:
  bool ConnectSteps(bool& returnedEarly);
  void Status(const std::string& text);          // progress dialog status line
  void Memo(const std::string& text);             // time-stamped log line
  void CloseProgressDialog();
  void RunPageRoutine(bool write, bool single);  // single: the user's Read or Write of one page
  // A text of the main window's translation table, in the active language.
  QString WindowText(const char* id);
  void AllPagesMessage(const std::string& done, const char* brokenId, const char* failedId,
                       const TformIncl* stoppedAt, const std::exception_ptr& error);
  // The line of the box that counts the run's failed fields by page; empty
  // when none failed.
  QString FailedFieldsLine(const char* id);
  void StatusPanel(int index, const std::string& text);
  void SetUiLocked(bool locked);
  bool Cancelled() const { return FCancel.load(); }
  void PauseMs(int ms);
  void ShowPage(TformIncl* page);  // a pause that a cancel cuts short
  bool HistoryRingWrapped(bool& ok);
  void ShowHistoryPageEndingAt(int end);
  bool SwitchGpsAccessOff(int waitMs);
  void EndGpsAccess();             // leaving the session: access off while the line answers
  void ShowGpsAccess();
  // A key-fob command ("+rtvregim" + code) with the window locked; true when
  // the panel accepted it.
  bool RtvCommand(const std::string& code);


  TSessionWindow* FWindow;
  bool FModemMode;
  bool FWaitReady;
  TControllerTimings FTimings;
  TDisableNesting FUiLock;  // only the outermost DisableUI/EnableUI pair acts

  // Disconnect has begun (under FAbortMutex): Cancel no longer aborts the
  // modem worker, so the hang-up is never refused.
  std::mutex FAbortMutex;
  bool FEnding = false;

  // Exchanges handed to the loop by the window's thread: one exchange and its
  // outcome, shared with the window's thread that waits for it (so the wait
  // outlives a controller freed meanwhile).
  struct TLoopRequest;
  std::mutex FRequestMutex;
  std::shared_ptr<TLoopRequest> FRequest;  // the exchange not yet finished
  std::atomic<bool> FLoopRunning{false};
  bool FLoopEnded = false;  // under FRequestMutex
  mutable std::mutex FIdentityMutex;
  TPanelIdentity FIdentity;  // under FIdentityMutex
  // The failed fields of the run under way: page and field (command loop).
  std::set<std::pair<QString, QString>> FFailedFields;
};
