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
#include <functional>
#include <mutex>
#include <string>

#include <QColor>

#include "config/boot_exchange.h"
#include "config/disable_nesting.h"

class QObject;
class QWidget;
class TDevKorvant;
class TModemWorker;
class TOutArray;
class TformIncl;
class TformMain;
struct TPageInfo;

// Pauses and time-outs of the session. The product uses the defaults; tests
// shorten them.
struct TControllerTimings {
  int ReadyWaitMs = 55000;       // cable: wait for "AT+CMGDA" before "CABLE CONNECT"
  int IdentifyPauseMs = 1000;    // pause before the second version read
  int HangUpRtsMs = 1000;        // modem hang-up: RTS raised this long
  int ReadAllShowMs = 500;       // read all: the page is shown this long before it is read
  int KeepAliveMs = 11000;       // idle keep-alive period
  int RegistrationPollMs = 50;   // pause after a failed "AT+CREG?"
};

class TController {
 public:
  // Created on the window's thread. `modemMode` is the connection kind chosen
  // in the connection dialog (the window shows the number in status panel 1);
  // `waitReady` is the connection dialog's "wait for device readiness" box.
  TController(TModemWorker* modem, TOutArray* outArray, TformMain* window, bool modemMode,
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
  bool GetNewLineFlag() const;  // any thread
  int32_t GetWorkMode();
  void DisableUI();   // nests: only the outermost pair locks and unlocks
  void EnableUI();

  // ---- pages (command loop) ----
  void SetPage(TformIncl* page);  // window's thread, before a read or write command
  TformIncl* CurrentPage() const { return FCurrentPage.load(); }
  void ReadPage();
  void WritePage();
  void ReadAllPages();
  void WriteAllPages();
  void HighlightField(QWidget* label, bool ok);
  void ReadCommonPage();
  void WriteCommonPage();

  // Runs on the window's thread while the loop waits: connected state and the
  // controls shown or hidden by firmware version.
  void ApplyFeatureGates();

  // ---- exchanges asked for on the window's thread ----
  // Runs `exchange` on the command-loop thread between two commands and waits
  // for it, serving the loop's synchronised calls. Before the loop has started
  // it runs at once on the caller's thread; once the loop has ended (or while
  // another exchange is handed to it) it raises EDeviceError. Exceptions come
  // back to the caller.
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
  const TControllerTimings& Timings() const { return FTimings; }

  std::atomic<TformIncl*> FCurrentPage{nullptr};
  TModemWorker* FModem;
  TOutArray* FOutArray;
  uint64_t FLastKeepAlive = 0;  // monotonic ms of the last keep-alive read
  int32_t FHistoryBackPos = -1;
  int32_t FHistoryFwdPos = -1;
  uint16_t FFamilyCode = 0;
  int32_t FRtvFuncFlag = 0;
  int32_t FModelIndex = 0;
  uint8_t FAt45Chip = 0;
  std::atomic<bool> FCancel{false};
  std::atomic<bool> FGpsAccess{false};
  TDevKorvant* FDevice;
  std::string FVersionText;
  int32_t FVersionMajor = 0;
  int32_t FVersionMinor = 0;
  int32_t FHardwareType = 0;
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
  void RunPageRoutine(void (TController::*TPageInfo::*routine)());
  void StatusPanel(int index, const std::string& text);
  void SetUiLocked(bool locked);
  bool Cancelled() const { return FCancel.load(); }
  void PauseMs(int ms);
  void ShowPage(TformIncl* page);  // a pause that a cancel cuts short
  // A control of a page, looked up on the window's thread; nullptr when the
  // page or the control does not exist.
  QWidget* PageControl(const char* pageName, const char* controlName);

  TformMain* FWindow;
  bool FModemMode;
  bool FWaitReady;
  TControllerTimings FTimings;
  TDisableNesting FUiLock;  // only the outermost DisableUI/EnableUI pair acts

  // Exchanges handed to the loop by the window's thread.
  std::mutex FRequestMutex;
  std::function<void()> FRequest;
  bool FRequestDone = false;
  std::exception_ptr FRequestError;
  std::atomic<bool> FLoopRunning{false};
  bool FLoopEnded = false;  // under FRequestMutex
  // The command set's new-line flag, readable from the window's thread.
  std::atomic<bool> FNewLine{false};
};
