#include "config/session/controller.h"

#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <thread>

#include <QStringList>

#include "config/session/page_info.h"
#include "config/session/panel_identity.h"
#include "config/session/session_window.h"
#include "config/session/ui_sync.h"
#include "link/dev_korvant.h"
#include "link/device_error.h"
#include "link/modem_worker.h"
#include "link/shared_texts.h"
#include "platform/clock.h"

namespace {

// The version texts' fixed Russian words (the same in both languages).
const char* const kWaitReadyText = "Ожидание готовноcти устройства...";  // Latin "c", as the panel tools always showed it
const char* const kShellCheckText = "Проверка оболочки";
const char* const kBadShellText = "Несовместимая оболочка";

QString Q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

TController::TController(TModemWorker* modem, TSessionWindow* window, bool modemMode,
                         bool waitReady, const TControllerTimings& timings)
    : FModem(modem),
      FDevice(new TDevKorvant(modem)),
      FWindow(window),
      FModemMode(modemMode),
      FWaitReady(waitReady),
      FTimings(timings) {
  FLastKeepAlive = MonotonicMs();
}

TController::~TController() { delete FDevice; }

// ---------------------------------------------------------------- helpers

void TController::Status(const std::string& text) { FWindow->PostProgressStatus(Q(text)); }

void TController::Memo(const std::string& text) { FWindow->PostMemo(Q(text)); }

void TController::CloseProgressDialog() { FWindow->PostCloseProgress(); }

void TController::StatusPanel(int index, const std::string& text) { FWindow->PostStatusPanel(index, Q(text)); }

void TController::PauseMs(int ms) {
  const uint64_t end = MonotonicMs() + static_cast<uint64_t>(ms > 0 ? ms : 0);
  while (!Cancelled()) {
    const uint64_t now = MonotonicMs();
    if (now >= end) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(std::min<uint64_t>(end - now, 10)));
  }
}

void TController::ShowPage(TformIncl* page) {
  // Shown by the window itself, so that the page on screen is also the page
  // that Read, Write and Default act on afterwards.
  UiSync::Call([this, page] { FWindow->ShowPage(page); });
}

void TController::HighlightField(const TControlAddress& label, bool ok) {
  FWindow->PostFieldResult(label, ok);
  if (!ok) CountFailedField(label.page, label.control);
}

void TController::HighlightField(const QString& page, std::initializer_list<const char*> labels, bool ok) {
  for (const char* label : labels) FWindow->PostFieldResult({page, label}, ok);
  if (!ok && labels.size() > 0) CountFailedField(page, *labels.begin());
}

void TController::CountFailedField(const QString& page, const QString& field) {
  for (const TSessionPage& p : FWindow->Pages())
    if (page == QLatin1String(p.info->formName)) {
      FFailedFields.emplace(page, field);
      return;
    }
  if (const TPageInfo* current = FWindow->PageInfoOf(FCurrentPage.load()))
    FFailedFields.emplace(QString::fromLatin1(current->formName), field);
}

// ---------------------------------------------------------------- session

int32_t TController::GetWorkMode() { return FDevice->ReadFlagRenMode(); }

bool TController::CableConnect() { return FDevice->CableConnect(); }

bool TController::CableDisconnect() { return FDevice->CableDisconnect(); }

void TController::Cancel() {
  FCancel.store(true);
  // Once the session's last words have begun, a cancel no longer cuts them
  // short: the hang-up must reach the modem whenever the cancel comes.
  std::lock_guard<std::mutex> lock(FAbortMutex);
  if (!FEnding) FModem->Abort();
}

void TController::ClearAbort() { FModem->ResetAbort(); }

TPanelIdentity TController::Identity() const {
  std::lock_guard<std::mutex> lock(FIdentityMutex);
  return FIdentity;
}

void TController::SetIdentity(const TPanelIdentity& identity) {
  {
    std::lock_guard<std::mutex> lock(FIdentityMutex);
    FIdentity = identity;
  }
  // The command set picks its reply and record layouts by these two.
  FDevice->FFamilyCode = identity.family;
  FDevice->FNewFlag = identity.newLine ? 1 : 0;
}

bool TController::IdentifyVersion() {
  std::string version;
  FDevice->ReadVersion(version);  // raises when the panel does not answer
  const bool supported = TDevKorvant::IsVersionSupported(version);
  TPanelIdentity id = Identity();
  if (supported) {
    const TFirmwareNumbers n = ParseFirmwareNumbers(version);
    id.versionText = version;
    id.major = n.major;
    id.minor = n.minor;
    id.family = FamilyCodeFor(n.major, n.minor);
    StatusPanel(2, version);
  }
  // Tested with whatever the minor number holds, also after a rejected version;
  // once set, it stays for the session.
  const bool newLine = IsNewLineMinor(id.minor);
  id.newLine = id.newLine || newLine;
  SetIdentity(id);
  const bool n4Enabled = !id.newLine;
  UiSync::Call([this, newLine, n4Enabled] { FWindow->ApplyPanelLine(newLine, n4Enabled); });
  return supported;
}

bool TController::Connect() {
  bool result = false;
  bool returnedEarly = false;  // the dialling cancels, the boot loader, the shell check
  try {
    result = ConnectSteps(returnedEarly);
  } catch (const std::exception& e) {
    Memo(SharedTexts().strstr26 + " " + e.what());
    Status(SharedTexts().strstr27);
    result = false;
    returnedEarly = false;
  }
  if (returnedEarly) return result;
  // Firmware-update resume state.
  if (FModemMode) {
    if (result) FWindow->SetResumeCapable(fw::kUpdateResume.Holds(Identity()));
  } else {
    FWindow->ResetResumeState();
  }
  return result;
}

bool TController::ConnectSteps(bool& returnedEarly) {
  TPanelIdentity id = Identity();
  id.rtvFlag = 0;
  SetIdentity(id);
  FWindow->ForgetUpdateEdition();
  FModem->FPort->FAbort.store(false);
  const TSharedTexts& t = SharedTexts();
  // The panels this session fills start empty: a panel that it does not read
  // (an older firmware has no model or IMEI) never shows the last panel's.
  for (int panel : {2, 3, 5}) StatusPanel(panel, "");

  // Dialling. The results of the single commands are not tested: a call that
  // did not connect shows itself in the version read.
  if (FModemMode) {
    returnedEarly = true;
    FModem->PulseRTS();
    if (Cancelled()) return false;
    Status(t.strstr19);
    FModem->Reset();
    if (Cancelled()) return false;
    Status(t.strstr20);
    for (int i = 0; i < 3; ++i) FModem->SendAT();
    if (Cancelled()) return false;
    if (FModem->GetWaitRegistration()) {
      Status(t.strstr21);
      while (!Cancelled() && !FModem->CheckRegistration()) PauseMs(FTimings.RegistrationPollMs);
      if (Cancelled()) return false;
    }
    returnedEarly = false;
    FModem->SetBearer();
    Status(t.strstr22 + " " + FModem->GetPhone());
    FModem->Dial();
  }

  // First version read; no reply raises.
  std::string version;
  FDevice->ReadVersion(version);

  // The panel is in its boot loader: the firmware update takes over.
  if (version.find("Boot") != std::string::npos) {
    returnedEarly = true;
    CloseProgressDialog();
    UiSync::Call([this] { FWindow->BootLoaderFound(); });
    return false;
  }

  if (!FModemMode) {
    if (FWaitReady) {
      Status(kWaitReadyText);
      std::string reply;
      FModem->FPort->WaitForText(reply, FTimings.ReadyWaitMs, "AT+CMGDA");
    }
    if (!CableConnect()) {
      Status(t.strstr23);
      return false;
    }
  }

  Status(t.strstr24);
  PauseMs(FTimings.IdentifyPauseMs);
  const bool identified = IdentifyVersion();
  Status(kShellCheckText);
  id = Identity();

  // Shell check: a rejected version leaves the major number at 0.
  if (!fw::kCompatibleShell.Holds(id)) {
    returnedEarly = true;
    FShellRejected.store(true);  // before the dialog closes: the window tests it then
    Memo(kBadShellText);
    CloseProgressDialog();
    FWindow->PostDisconnectClick();
    return identified;
  }

  // IMEI and key options.
  if (fw::kImeiAndKeyOptions.Holds(id)) {
    std::string imei;
    if (FDevice->ReadImei(imei)) {
      char buf[160];
      std::snprintf(buf, sizeof buf, "IMEI:%s", imei.c_str());
      StatusPanel(5, buf);
    }
    const int32_t mode = GetWorkMode();
    id.workMode = mode;
    // A mode that could not be read says nothing about the keys: the switch
    // keeps its state (a later write would otherwise switch them off).
    const bool modeRead = mode != kWorkModeUnread;
    UiSync::Call([this, mode, modeRead] { FWindow->ApplyKeyOptions(true, !modeRead || mode == 2 || mode == 3); });
    if (!modeRead) Memo(WindowText("strWorkModeUnread").toStdString());
  } else {
    UiSync::Call([this] { FWindow->ApplyKeyOptions(false, true); });
  }

  // Memory chip and model.
  id.at45Chip = true;
  if (fw::kModelAndChip.Holds(id)) {
    std::string code;
    if (FDevice->ReadTypePan(code)) {
      const TTypePanInfo info = DecodeTypePan(code);  // a code that is not hex raises
      id.at45Chip = info.at45Chip;
      if (info.modelIndex != 0) {
        id.modelIndex = info.modelIndex;
        id.hardwareType = info.hardwareType;
      }
      StatusPanel(3, info.StatusText());
    }
  }
  SetIdentity(id);
  // Kept beyond the session: a later connect to the same panel in its boot
  // loader learns nothing of its chip.
  FWindow->SetLastIdentified(id);

  // RTV function.
  if (fw::kRtvFunctionWord.Holds(id)) {
    std::string value;
    if (FDevice->ReadRtvFunc(value)) {
      id.rtvFlag = value == "00" ? 1 : 0;
      SetIdentity(id);
    }
  }

  CloseProgressDialog();
  return true;
}

void TController::KeepAlive() {
  if (FKeepAliveOff.load()) return;
  const uint64_t now = MonotonicMs();
  if (now - FLastKeepAlive >= static_cast<uint64_t>(FTimings.KeepAliveMs) && !FGpsAccess.load()) {
    std::string version;
    FDevice->ReadVersion(version);  // a failed read raises and ends the session
    FLastKeepAlive = MonotonicMs();
  }
}

void TController::Disconnect() {
  if (FWindow->UpdateDialogShown()) return;
  try {
    {
      std::lock_guard<std::mutex> lock(FAbortMutex);
      FEnding = true;
      FModem->ResetAbort();
    }
    EndGpsAccess();  // before the call or the cable session ends
    if (FModemMode) {
      FModem->EscapeToCommand();
      FModem->HangUp();
      FModem->Reset();
      FModem->SetRTS();
      std::this_thread::sleep_for(std::chrono::milliseconds(FTimings.HangUpRtsMs));
      FModem->ClrRTS();
    } else {
      CableDisconnect();
    }
  } catch (const std::exception& e) {
    Memo(SharedTexts().strstr28 + " " + e.what());
  } catch (...) {
    Memo(SharedTexts().strstr28);
  }
  // Applied only while the button is enabled: a session that ends by itself
  // is torn down by the window; after a failed connect nothing happens.
  FWindow->PostDisconnectClick();
}

// ---------------------------------------------------------------- window lock

void TController::SetUiLocked(bool locked) { FWindow->SetExchangeLock(locked); }

void TController::DisableUI() {
  FUiLock.Disable([this] { SetUiLocked(true); });
}

void TController::EnableUI() {
  FUiLock.Enable([this] { SetUiLocked(false); });
}

// ---------------------------------------------------------------- pages

void TController::SetPage(TformIncl* page) { FCurrentPage.store(page); }

void TController::ReadPage() { RunPageRoutine(false, true); }

void TController::WritePage() { RunPageRoutine(true, true); }

// Runs the current page's read or write with the window locked; a modem
// failure is logged before it ends the command.
void TController::RunPageRoutine(bool write, bool single) {
  DisableUI();
  try {
    TformIncl* page = FCurrentPage.load();
    const TPageInfo* info = FWindow->PageInfoOf(page);
    if (info && !info->IsFor(Identity())) {
      // Whatever the window shows, a page the panel does not have is never
      // exchanged; a user's Read or Write of it is told so. Read all and
      // Write all pass over it in silence.
      if (single) FWindow->PostMemo(WindowText("strPageNotForPanel").arg(Q(SharedTexts().*(info->treeText))));
    } else if (page && info && (write ? info->writable : info->readable)) {
      if (write)
        info->write ? info->write(*this) : WriteFields(*page);
      else
        info->read ? info->read(*this) : ReadFields(*page);
    }
  } catch (const TModemException& e) {
    Memo(e.what());
    EnableUI();
    throw;
  } catch (...) {
    EnableUI();
    throw;
  }
  EnableUI();
}

QString TController::WindowText(const char* id) {
  QString text;
  UiSync::Call([&] { text = FWindow->WindowText(id); });
  return text;
}

// The end of Read all or Write all. A run that the session's end broke off
// (the line lost, a modem error, a disconnect) says so and names the page it
// stopped on; `error` is the exception that broke it off, if any.
// A run in which fields failed says how many, and on which pages, on a line
// of its own.
void TController::AllPagesMessage(const std::string& done, const char* brokenId, const char* failedId,
                                  const TformIncl* stoppedAt, const std::exception_ptr& error) {
  const QString failed = FailedFieldsLine(failedId);
  const QString failedLine = failed.isEmpty() ? QString() : "\n" + failed;
  if (!stoppedAt) {
    FWindow->PostMessage(Q(done) + failedLine);
    return;
  }
  const TPageInfo* info = FWindow->PageInfoOf(stoppedAt);
  QString text = WindowText(brokenId).arg(info ? Q(SharedTexts().*(info->treeText)) : QString());
  try {
    if (error) std::rethrow_exception(error);
  } catch (const TModemException&) {
    // Already in the log (the page routine wrote it).
  } catch (const std::exception& e) {
    text += "\n" + QString::fromStdString(e.what());
  } catch (...) {
  }
  FWindow->PostMessage(text + failedLine);
}

// "N fields not read" (or written), then each page with failures, as the page
// tree names it, and how many failed there, in the pages' order.
QString TController::FailedFieldsLine(const char* id) {
  const TSharedTexts& t = SharedTexts();
  QStringList pages;
  int total = 0;
  for (const TSessionPage& p : FWindow->Pages()) {
    const QString name = QString::fromLatin1(p.info->formName);
    int n = 0;
    for (const auto& failed : FFailedFields) n += failed.first == name ? 1 : 0;
    if (n == 0) continue;
    total += n;
    pages << QString("\"%1\": %2").arg(Q(t.*(p.info->treeText))).arg(n);
  }
  if (total == 0) return QString();
  return WindowText(id).arg(total).arg(pages.join(", "));
}

void TController::ReadAllPages() {
  DisableUI();
  FFailedFields.clear();
  std::exception_ptr error;
  const TformIncl* stoppedAt = nullptr;  // the page the run was broken off on
  try {
    const auto& pages = FWindow->Pages();
    for (auto it = pages.rbegin(); it != pages.rend(); ++it) {
      stoppedAt = it->page;
      if (Cancelled()) break;
      FCurrentPage.store(it->page);
      if (!(it->info->skipOnNewLine && GetNewLineFlag())) {
        ShowPage(it->page);
        PauseMs(FTimings.ReadAllShowMs);
        RunPageRoutine(false, false);
        if (Cancelled()) break;  // this page's read was cut short
      }
      stoppedAt = nullptr;
    }
  } catch (...) {
    error = std::current_exception();
  }
  if (TformIncl* common = FWindow->FirstPage()) {
    ShowPage(common);
    FCurrentPage.store(common);
  }
  EnableUI();
  AllPagesMessage(SharedTexts().strstr29, "strReadAllBroken", "strReadAllFailed", stoppedAt, error);
  if (error) std::rethrow_exception(error);
}

void TController::WriteAllPages() {
  DisableUI();
  FFailedFields.clear();
  std::exception_ptr error;
  const TformIncl* stoppedAt = nullptr;  // the page the run was broken off on
  try {
    for (const auto& entry : FWindow->Pages()) {
      if (!entry.info->writable) continue;  // pages that are only read
      stoppedAt = entry.page;
      if (Cancelled()) break;
      FCurrentPage.store(entry.page);
      ShowPage(entry.page);
      if (!(entry.info->skipOnNewLine && GetNewLineFlag())) {
        RunPageRoutine(true, false);
        if (Cancelled()) break;  // this page's write was cut short
      }
      stoppedAt = nullptr;
    }
  } catch (...) {
    error = std::current_exception();
  }
  EnableUI();
  AllPagesMessage(SharedTexts().strstr43, "strWriteAllBroken", "strWriteAllFailed", stoppedAt, error);
  if (error) std::rethrow_exception(error);
}

// ---------------------------------------------------------------- gates

void TController::ApplyFeatureGates() { FWindow->ApplyFeatureGates(Identity()); }

// ---------------------------------------------------------------- window-thread exchanges

struct TController::TLoopRequest {
  std::function<void()> Exchange;
  std::exception_ptr Error;
  std::atomic<bool> Done{false};

  void Finish(std::exception_ptr error) {
    Error = std::move(error);
    Done.store(true);
    UiSync::Wake();
  }
};

void TController::SetLoopRunning(bool running) {
  std::shared_ptr<TLoopRequest> unserved;
  {
    std::lock_guard<std::mutex> lock(FRequestMutex);
    FLoopRunning.store(running);
    if (!running) {
      FLoopEnded = true;
      unserved = std::move(FRequest);  // the loop ends before it came to it
      FRequest = nullptr;
    }
  }
  if (unserved) unserved->Finish(std::make_exception_ptr(EDeviceError(SDeviceNotOpened, 1)));
}

void TController::ServeLoopRequests() {
  std::shared_ptr<TLoopRequest> request;
  {
    std::lock_guard<std::mutex> lock(FRequestMutex);
    request = FRequest;
  }
  if (!request) return;
  std::exception_ptr error;
  try {
    // A session that is being stopped sends nothing more of the window's.
    if (Cancelled()) throw EDeviceError(SDeviceNotOpened, 1);
    request->Exchange();
  } catch (...) {
    error = std::current_exception();
  }
  {
    std::lock_guard<std::mutex> lock(FRequestMutex);
    FRequest = nullptr;
  }
  request->Finish(error);
}

void TController::RunOnLoop(const std::function<void()>& exchange) {
  auto request = std::make_shared<TLoopRequest>();
  request->Exchange = exchange;
  bool handed = false;
  bool loopBeside = false;  // a loop runs or has run: never exchange beside it
  {
    std::lock_guard<std::mutex> lock(FRequestMutex);
    if (FLoopRunning.load() && !FRequest) {
      FRequest = request;
      handed = true;
    } else {
      loopBeside = FLoopRunning.load() || FLoopEnded;
    }
  }
  if (!handed) {
    // Once the loop has ended, its thread may still be sending the session's
    // last words (hang-up, cable end); the line is not shared with it.
    if (loopBeside) throw EDeviceError(SDeviceNotOpened, 1);
    exchange();  // no loop yet: nothing else uses the line
    return;
  }
  // From here on only `request` is used: the window may free this controller
  // while it waits.
  UiSync::WaitServingEvents([request] { return request->Done.load(); });
  if (request->Error) std::rethrow_exception(request->Error);
}

bool TController::SendTerminalLine(const std::string& line) {
  bool ok = false;
  RunOnLoop([&] { ok = FDevice->SendRawCommand(line, 2000); });
  return ok;
}

bool TController::SendMasterKey(const std::string& currentKey, const std::string& newKey,
                                std::string& reply) {
  bool ok = false;
  // The command set masks the keys of this line in the log.
  RunOnLoop([&] { ok = FDevice->SendRawCommandReply("+masterkey" + currentKey + newKey, reply, 2000); });
  return ok;
}
