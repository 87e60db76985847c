#pragma once
// TformMain: Kortuner's main window. Owns the output queue and the settings
// pages for the whole run and, from connect to disconnect, the chain that
// talks to one panel (log writer, port worker, modem worker, controller,
// command-loop thread). Turns toolbar and menu actions into command codes and
// drains the output queue every 50 ms.
#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <QMainWindow>
#include <QString>

#include "config/session/controller.h"
#include "config/session/firmware_worker.h"
#include "config/window/page_host.h"
#include "config/window/page_registry.h"
#include "config/session/session_window.h"

class QAction;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSplitter;
class QTimer;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;
class QUrl;
class TComPortWorker;
class TLogMemoWriter;
class TMainThread;
class TModemWorker;
class TOutArray;
class TdlgConnect;
class TformCommon;
class TformDKeys;
class TformEvents;
class TformGPS;
class TformHistory;
class TformFlags;
class TformKeys;
class TformGPRS;
class TformPhones;
class TformIncl;
class TformRDlg;
class TIniFile;
class TFormAbout;
class TFormTranslator;
class TTerminalForm;
class TdlgSplash;
class TfParam;
class TformUpdateIns;
class TformUpdateInsertion;
struct TPortEntry;

class TformMain : public QMainWindow, public TSessionWindow, public TPageHost {
  Q_OBJECT
 public:
  explicit TformMain(QWidget* parent = nullptr);
  ~TformMain() override;

  // ---- controls ----
  QToolBar* ToolBar1 = nullptr;
  QAction* tbtnConnect = nullptr;
  QAction* tbtnDisconnect = nullptr;
  QAction* tbtnRead = nullptr;
  QAction* tbtnWrite = nullptr;
  QAction* tbtnReadAll = nullptr;
  QAction* tbtnWriteAll = nullptr;
  QSplitter* RzSplitter1 = nullptr;
  QSplitter* RzSplitter2 = nullptr;
  QTreeWidget* tv1 = nullptr;
  QWidget* PagePane = nullptr;  // right-hand pane of RzSplitter2
  QWidget* RzPanel3 = nullptr;
  QPushButton* RzBitBtn1 = nullptr;
  QPushButton* RzBitBtn2 = nullptr;
  QPlainTextEdit* Memo1 = nullptr;
  std::array<QLabel*, 6> StatusBar1Panels{};
  QProgressBar* RzProgressBar1 = nullptr;
  QMenu* mnuFile = nullptr;
  QAction* mnuExit = nullptr;
  QMenu* mnuConnections = nullptr;
  QAction* mnuConnect = nullptr;
  QAction* mnuDisconnect = nullptr;
  QMenu* mnuProperties = nullptr;
  QAction* N3 = nullptr;
  QAction* mnuSave = nullptr;
  QAction* mnuLoad = nullptr;
  QAction* N1 = nullptr;
  QAction* N2 = nullptr;
  QMenu* mnuUpdate = nullptr;
  QAction* N4 = nullptr;
  QAction* N5 = nullptr;
  QAction* N7 = nullptr;
  QMenu* mnuHelp = nullptr;
  QAction* mnuAbout = nullptr;
  QAction* N6 = nullptr;
  QMenu* pHelpMenu = nullptr;
  QAction* WhatIs = nullptr;
  QTimer* Timer1 = nullptr;
  QTimer* Timer2 = nullptr;
  TFormTranslator* siLang1 = nullptr;

  // ---- dialogs that live for the whole run ----
  TdlgSplash* dlgSplash = nullptr;
  TFormAbout* FormAbout = nullptr;
  TformRDlg* formRDlg = nullptr;  // key-fob message dialog
  TfParam* fParam = nullptr;
  TTerminalForm* TerminalForm = nullptr;
  TformUpdateInsertion* formUpdateInsertion = nullptr;  // HEX file dialog (N4)
  TformUpdateIns* formUpdateIns = nullptr;              // built-in images update dialog

  // ---- pages ----
  TformCommon* formCommon = nullptr;
  TformGPS* formGPS = nullptr;
  TformGPRS* formGPRS = nullptr;
  TformEvents* formEvents = nullptr;
  TformFlags* formFlags = nullptr;
  TformHistory* formHistory = nullptr;
  TformPhones* formPhones = nullptr;
  TformKeys* formKeys = nullptr;
  using TPage = TSessionPage;
  const std::vector<TPage>& Pages() const override { return FPages; }  // creation order
  TformIncl* FirstPage() const override { return FPages.empty() ? nullptr : FPages.front().page; }
  const TPageInfo* PageInfoOf(const TformIncl* page) const override;

  // ---- connection chain (window's thread) ----
  TModemWorker* FModem = nullptr;
  TLogMemoWriter* FLogWriter = nullptr;
  TComPortWorker* FPortWorker = nullptr;
  TController* FController = nullptr;
  TOutArray* FOutArray = nullptr;
  TformIncl* FCurrentPage = nullptr;
  TMainThread* FMainThread = nullptr;
  // A firmware update's thread in place of the command loop (owned).
  TFirmwareWorker* FUpdateThread = nullptr;
  // A firmware update holds the session: the command loop has ended or is
  // about to, and its end does not tear the session down.
  bool FUpdateOwnsSession = false;

  // ---- state shared with the command loop ----
  std::atomic<int> FResumeRow{1};
  std::atomic<bool> FResumeCapable{false};
  std::array<std::atomic<int>, 4> FBlockXor{};
  std::atomic<int> FXorIndex{1};
  std::atomic<bool> FUpdateDialogVisible{false};
  bool FRtsFlag = false;
  int FHelpContext = 0;
  int FLanguage = 1;
  bool FCreating = false;

  // The last panel identified in this run, as its session published it: a
  // later connect to a panel in its boot loader learns nothing of its chip.
  // Any thread.
  TPanelIdentity LastIdentified() const;
  void SetLastIdentified(const TPanelIdentity& panel) override;
  void ForgetUpdateEdition() override;

  void SetResumeRow(int row) { FResumeRow.store(row); }
  void ResetResumeState() override;
  void SetResumeCapable(bool capable) override { FResumeCapable.store(capable); }
  bool UpdateDialogShown() const override { return FUpdateDialogVisible.load(); }
  // The whole resume state with the image it belongs to; any thread.
  TFirmwareResume FirmwareResume() const override;
  void SetFirmwareResume(const TFirmwareResume& resume) override;
  bool ResumeCapable() const override { return FResumeCapable.load(); }
  void PostProgress(int value) override;
  // N4 stays disabled for a panel whose identification forbids the HEX update.
  bool FHexUpdateAllowed = true;

  // ---- operations ----
  void tbtnConnectClick();
  void tbtnDisconnectClick();
  void tbtnReadClick();
  void tbtnWriteClick();
  void tbtnReadAllClick();
  void tbtnWriteAllClick();
  void ShowPage(TformIncl* page) override;
  void PlacePage(TformIncl* page);
  void DisableControls();
  void EnableControls();
  void UpdateStrings();
  void FillPageTree();
  // No menu that hides the toolbar: always nullptr.
  QMenu* createPopupMenu() override;

  // ---- what the session asks of the window (session_window.h) ----
  void PostProgressStatus(const QString& text) override;
  void PostCloseProgress() override;
  void PostStatusPanel(int index, const QString& text) override;
  void PostMemo(const QString& text, bool stamped = true) override;
  void PostMessage(const QString& text) override;
  void PostDisconnectClick() override;
  void SetExchangeLock(bool locked) override;
  void ApplyPanelLine(bool newLine, bool n4Enabled) override;
  void ApplyKeyOptions(bool showSaveKeyInHistory, bool keysAllowed) override;
  void ApplyFeatureGates(const TPanelIdentity& panel) override;
  void BootLoaderFound() override;
  void ResetUpdateState() override;
  void OfferFirmwareUpdate(const TPanelIdentity& panel) override;
  QString WindowText(const char* id) const override;
  TformEvents* EventsPage() const override { return formEvents; }
  TEventsSnapshot EventsSnapshot() const override;
  void SetEventsReg6Updating(bool on) override;
  int ApplyEventsMode(int mode) override;
  void FillEventsReg6(const EventsCodes::TReg6Reply& reply) override;
  int EventsAnalogLayout() const override;
  void ApplyEventsInputLayout() override;
  int EventsFobItem(int input) const override;
  QString EventsBlockTitle() const override;
  TformRDlg* FobDialog() const override { return formRDlg; }
  void PostControlText(const TControlAddress& at, const QString& text) override;
  void PostFieldResult(const TControlAddress& label, bool ok) override;
  void SetFobDialogLearning(bool learning) override;
  bool ControlChecked(const TControlAddress& at) const override;
  bool ControlHidden(const TControlAddress& at) const override;
  bool HasPage(const QString& name) const override;
  const std::vector<TFieldBinding>& PageFields(const TformIncl& page) const override;
  std::vector<TFieldValue> FieldValues(const TformIncl& page) const override;
  QString FieldTitle(const TFieldBinding& field) const override;
  QString ControlText(const TControlAddress& at) const override;
  void PostListRow(const TControlAddress& list, const QString& caption, const QStringList& columns) override;
  void PostGridCell(const TControlAddress& grid, const QString& text, int row, int col) override;
  void ApplyQueued() override;
  bool HistoryInDms() const override;
  void SetControlVisible(const TControlAddress& at, bool visible) override;
  void SetControlEnabled(const TControlAddress& at, bool enabled) override;
  void ShowGpsAccess(bool on) override;
  bool GpsAccessShown() const override;
  void SetGpsAccessShown(bool on) override;
  // A page or dialog, and a control in it, by name (window's thread).
  QWidget* FindPage(const QString& name) const;
  QObject* FindControl(const TControlAddress& at) const;
  QWidget* MemoControl() const override;
  void SetKeysUpdating(bool on) override;
  QStringList KeyCodes() const override;
  QString KeyColumnTitle() const override;
  int GprsRestartTimeBase() const override;
  void ShowGprsPasswordError() override;
  QStringList PhoneNumbers() const override;
  void HighlightPhoneNumber(int n, bool ok) override;
  void UpdatePhoneDispatchControls() override;

  // ---- what a page asks of the window (page_host.h) ----
  TController* Session() const override { return FController; }
  bool CommandLoopRuns() const override { return FMainThread != nullptr; }
  void GiveCommand(uint8_t code) override;
  bool Creating() const override { return FCreating; }
  TformKeys* KeysPage() const override { return formKeys; }
  TformGPS* GpsPage() const override { return formGPS; }
  void AppendMemo(const QString& text) override;
  void PopupHelp(int context, const QPoint& pos) override;
  QWidget* DialogOwner() override { return this; }

  QWidget* StatusPanel(int index) const;
  std::vector<QObject*> ExchangeLockedControls() const;
  std::vector<QObject*> ExchangeLockedMenus() const;
  void SetConnectedState();
  // Takes the Touch Memory keys node out of the page tree, or puts it back in its place.
  void SetKeysNodeShown(bool shown);

  // ---- firmware update (form_main_firmware.cpp) ----
  void UpdateFromHexClick();
  // Ends the command loop for an update and keeps the session for it; the
  // window stays live while it waits.
  void TakeOverSession(bool hexUpdate);
  void StartFirmwareWorker(TFirmwareWorker* worker);  // takes ownership
  // Stops the update thread at its next block boundary and waits for it.
  void StopFirmwareWorker();
  // After the update dialog: the session's last words, the chain freed, and
  // with `reconnect` a new connect (without the connection dialog after a
  // successful update).
  void LeaveUpdateSession(bool reconnect);

  // ---- tests ----
  // Pauses and time-outs handed to each new controller.
  TControllerTimings FControllerTimings;
  // Hands each new modem worker shortened time-outs (nullptr: product values).
  std::function<void(TModemWorker&)> FTuneModem;
  // Hands each new command set object shortened time-outs.
  std::function<void(TController&)> FTuneController;
  // Lists the ports for the connection dialog (empty: the system's ports).
  std::function<std::vector<TPortEntry>()> FPortLister;
  // Shows the port error box (empty: a modal message box).
  std::function<void(const QString&)> FPortErrorBox;
  // Opens a file or page with the system's program (empty: the desktop's own).
  std::function<bool(const QUrl&)> FOpenUrl;
  // Pauses of the firmware updates.
  TFirmwareUpdateTimings FUpdateTimings;
  // Told of each control the session named that the window did not find
  // (besides the log line), on the window's thread.
  std::function<void(const TControlAddress&)> FControlMissed;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildWindow();
  void BuildMenus();
  void CreatePages();
  void LoadStartSettings();
  void SaveExitSettings();
  void LoadWindowState();
  void SaveWindowState();
  bool CreateTransport(const std::string& portName, int baudIndex, const std::string& phone,
                       bool waitRegistration);
  void FreeTransport();
  void EndSession();  // thread, controller and transport, in that order
  // While a session ends: menus, toolbar, pages and log buttons disabled and
  // the status bar saying what the window waits for; or all back.
  void LockForSessionEnd(bool lock);
  void SetIdleState();
  // The window as it is without a session: idle toolbar, empty session panels.
  void SettleIdle();
  void ClearSessionPanels();
  void SessionFinished(int serial);
  void ApplyNsPoint(bool visible);
  bool NsPointShown() const;  // the History page's read-point controls are shown
  std::vector<TformIncl*> PageList() const;
  void PageTreeChange(QTreeWidgetItem* item);
  void DrainQueueTimer();
  void DrainRequested();  // the output queue asked for a drain
  void ConnectAtStartTimer();
  void SaveLogClick();
  void mnuSaveClick();
  void mnuLoadClick();
  void ChangeMasterKeyClick();
  void CheckFirmwareClick();
  void WhatIsClick();
  void DownloadDriverClick();
  bool OpenWithSystem(const QUrl& url);
  QTreeWidgetItem* TreeNodeOf(const TformIncl* page) const;
  void SelectTreeNodeOf(TformIncl* page);
  void SetCommand(uint8_t code, TformIncl* page = nullptr);
  // A control the session named is not there: said in the log.
  void ControlMissed(const TControlAddress& at) const;

  std::vector<TPage> FPages;
  mutable std::mutex FResumeMutex;
  std::string FResumeImage;  // ImageKey the resume state belongs to (under FResumeMutex)
  mutable std::mutex FLastPanelMutex;
  TPanelIdentity FLastPanel;  // under FLastPanelMutex
  bool FInConnect = false;            // the connect handler runs (dialogs shown)
  bool FDisconnectRequested = false;  // a disconnect click came while it ran
  bool FShownOnce = false;
  bool FShowingPage = false;          // ShowPage runs
  bool FEndingSession = false;        // EndSession waits (a nested disconnect click leaves it to it)
  bool FDestroying = false;           // the window is being destroyed: waits serve no events
  int FSessionSerial = 0;
};
