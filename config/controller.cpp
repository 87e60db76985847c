#include "config/controller.h"

#include <QApplication>
#include <QCheckBox>
#include <QEventLoop>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <thread>

#include "config/form_common.h"
#include "config/form_main.h"
#include "config/out_array.h"
#include "config/page_controls.h"
#include "config/page_registry.h"
#include "config/panel_identity.h"
#include "config/ui_sync.h"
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

// A decimal integer as the edits hold it: optional blanks before, an optional
// sign, digits. Anything else is a conversion error.
QString Q(const std::string& s) { return QString::fromStdString(s); }

int32_t StrToInt(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  size_t start = i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  size_t digits = i;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
  if (i == digits || i != text.size())
    throw std::invalid_argument("'" + text + "' is not a valid integer value");
  long long v = std::stoll(text.substr(start));
  if (v < INT32_MIN || v > INT32_MAX)
    throw std::invalid_argument("'" + text + "' is not a valid integer value");
  return static_cast<int32_t>(v);
}

}  // namespace

TController::TController(TModemWorker* modem, TOutArray* outArray, TformMain* window, bool modemMode,
                         bool waitReady, const TControllerTimings& timings)
    : FModem(modem),
      FOutArray(outArray),
      FDevice(new TDevKorvant(modem)),
      FWindow(window),
      FModemMode(modemMode),
      FWaitReady(waitReady),
      FTimings(timings) {
  FLastKeepAlive = MonotonicMs();
}

TController::~TController() { delete FDevice; }

// ---------------------------------------------------------------- helpers

void TController::Status(const std::string& text) {
  if (QWidget* line = FWindow->SplashStatusLine()) FOutArray->AddControlText(line, Q(text));
}

void TController::Memo(const std::string& text) { FOutArray->AddMemo(FWindow->Memo1, Q(text), true, true); }

void TController::CloseProgressDialog() {
  if (QWidget* ok = FWindow->SplashOkButton()) FOutArray->AddControlText(ok, "Click");
}

void TController::StatusPanel(int index, const std::string& text) {
  FOutArray->AddStatus(Q(text), FWindow->StatusPanel(index));
}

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

QWidget* TController::PageControl(const char* pageName, const char* controlName) {
  QWidget* found = nullptr;
  UiSync::Call([&] { found = FWindow->PageControl(pageName, controlName); });
  return found;
}

void TController::HighlightField(QWidget* label, bool ok) {
  if (label) FOutArray->AddControlColor(label, ok ? QColor(Qt::blue) : QColor(Qt::red));
}

// ---------------------------------------------------------------- session

bool TController::GetNewLineFlag() const { return FNewLine.load(); }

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

bool TController::IdentifyVersion() {
  std::string version;
  FDevice->ReadVersion(version);  // raises when the panel does not answer
  const bool supported = TDevKorvant::IsVersionSupported(version);
  if (supported) {
    FVersionText = version;
    const TFirmwareNumbers n = ParseFirmwareNumbers(version);
    FVersionMajor = n.major;
    FVersionMinor = n.minor;
    StatusPanel(2, version);
    FFamilyCode = FamilyCodeFor(FVersionMajor, FVersionMinor);
    FDevice->FFamilyCode = FFamilyCode;
  }
  // Tested with whatever the minor number holds, also after a rejected version.
  const bool newLine = FVersionMinor >= 500;
  if (newLine) {
    FDevice->FNewFlag = 1;
    FNewLine.store(true);
  }
  const bool n4Enabled = FDevice->FNewFlag == 0;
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
    if (result) FWindow->FResumeCapable.store(FVersionMajor == 502 && FVersionMinor >= 79);
  } else {
    FWindow->ResetResumeState();
  }
  return result;
}

bool TController::ConnectSteps(bool& returnedEarly) {
  FRtvFuncFlag = 0;
  FWindow->FModelIndex.store(0);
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

  // Shell check: a rejected version leaves the major number at 0.
  if (FVersionMajor > 502 || FVersionMajor < 500) {
    returnedEarly = true;
    FShellRejected.store(true);  // before the dialog closes: the window tests it then
    Memo(kBadShellText);
    CloseProgressDialog();
    FOutArray->AddControlText(FWindow->tbtnDisconnect, "Click");
    return identified;
  }

  // IMEI and key options.
  if (FVersionMajor == 502 && FVersionMinor >= 146 && FVersionMinor <= 499) {
    std::string imei;
    if (FDevice->ReadImei(imei)) {
      char buf[160];
      std::snprintf(buf, sizeof buf, "IMEI:%s", imei.c_str());
      StatusPanel(5, buf);
    }
    const int32_t mode = GetWorkMode();
    UiSync::Call([this, mode] { FWindow->ApplyKeyOptions(true, mode == 2 || mode == 3); });
  } else {
    UiSync::Call([this] { FWindow->ApplyKeyOptions(false, true); });
  }

  // Memory chip and model.
  FAt45Chip = 1;
  if (FVersionMajor == 502 && FVersionMinor >= 116) {
    std::string code;
    if (FDevice->ReadTypePan(code)) {
      const TTypePanInfo info = DecodeTypePan(code);  // a code that is not hex raises
      FAt45Chip = info.at45Chip ? 1 : 0;
      if (info.modelIndex != 0) {
        FModelIndex = info.modelIndex;
        FWindow->FModelIndex.store(info.modelIndex);
        FHardwareType = info.hardwareType;
      }
      StatusPanel(3, info.StatusText());
    }
  }

  // RTV function.
  if (FHardwareType == 25) {
    std::string value;
    if (FDevice->ReadRtvFunc(value)) FRtvFuncFlag = value == "00" ? 1 : 0;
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
  if (FWindow->FUpdateDialogVisible.load()) return;
  try {
    {
      std::lock_guard<std::mutex> lock(FAbortMutex);
      FEnding = true;
      FModem->ResetAbort();
    }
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
  FOutArray->AddControlText(FWindow->tbtnDisconnect, "CLICK");
}

// ---------------------------------------------------------------- window lock

void TController::SetUiLocked(bool locked) {
  const char* state = locked ? "false" : "true";
  std::vector<QObject*> controls, menus;
  UiSync::Call([&] {
    if (locked)
      QApplication::setOverrideCursor(Qt::WaitCursor);
    else
      QApplication::restoreOverrideCursor();
    controls = FWindow->ExchangeLockedControls();
    menus = FWindow->ExchangeLockedMenus();
  });
  for (QObject* w : controls) FOutArray->AddControlText(w, state);
  for (QObject* m : menus) FOutArray->AddComponent(m, state);
}

void TController::DisableUI() {
  FUiLock.Disable([this] { SetUiLocked(true); });
}

void TController::EnableUI() {
  FUiLock.Enable([this] { SetUiLocked(false); });
}

// ---------------------------------------------------------------- pages

void TController::SetPage(TformIncl* page) { FCurrentPage.store(page); }

void TController::ReadPage() { RunPageRoutine(&TPageInfo::read); }

void TController::WritePage() { RunPageRoutine(&TPageInfo::write); }

// Runs the current page's read or write routine with the window locked; a modem
// failure is logged before it ends the command.
void TController::RunPageRoutine(void (TController::*TPageInfo::*routine)()) {
  DisableUI();
  try {
    if (const TPageInfo* info = FWindow->PageInfoOf(FCurrentPage.load()))
      if (info->*routine) (this->*(info->*routine))();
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

void TController::ReadAllPages() {
  DisableUI();
  std::exception_ptr error;
  try {
    const auto& pages = FWindow->Pages();
    for (auto it = pages.rbegin(); it != pages.rend(); ++it) {
      if (Cancelled()) break;
      FCurrentPage.store(it->page);
      if (it->info->skipOnNewLine && GetNewLineFlag()) continue;
      ShowPage(it->page);
      PauseMs(FTimings.ReadAllShowMs);
      ReadPage();
    }
  } catch (...) {
    error = std::current_exception();
  }
  if (TformIncl* common = FWindow->FirstPage()) {
    ShowPage(common);
    FCurrentPage.store(common);
  }
  EnableUI();
  FOutArray->AddMessage(Q(SharedTexts().strstr29));
  if (error) std::rethrow_exception(error);
}

void TController::WriteAllPages() {
  DisableUI();
  std::exception_ptr error;
  try {
    for (const auto& entry : FWindow->Pages()) {
      if (Cancelled()) break;
      if (!entry.info->write) continue;  // pages that are only read
      FCurrentPage.store(entry.page);
      ShowPage(entry.page);
      if (entry.info->skipOnNewLine && GetNewLineFlag()) continue;
      WritePage();
    }
  } catch (...) {
    error = std::current_exception();
  }
  EnableUI();
  FOutArray->AddMessage(Q(SharedTexts().strstr43));
  if (error) std::rethrow_exception(error);
}

// ---------------------------------------------------------------- Common page

void TController::ReadCommonPage() {
  TformCommon* p = FWindow->formCommon;
  if (!p) return;
  const bool v22 = FirmwareAtLeast(FVersionMajor, FVersionMinor, 22);
  int32_t value = 0;
  bool flag = false;
  bool ok;

  ok = FDevice->ReadObject(value);
  HighlightField(p->lbetObjNum, ok);
  if (ok) FOutArray->AddControlText(p->etObjNum, QString::number(value));

  ok = FDevice->ReadLatitude(value);
  HighlightField(p->lbetLat, ok);
  if (ok) FOutArray->AddControlText(p->etLat, QString::number(value));

  ok = FDevice->ReadLongitude(value);
  HighlightField(p->lbetLon, ok);
  if (ok) FOutArray->AddControlText(p->etLon, QString::number(value));

  if (FFamilyCode >= 118) {
    ok = FDevice->ReadTimeFix(value);
    HighlightField(p->lbPI, ok);
    if (ok) FOutArray->AddControlText(p->etPI, QString::number(value));
  }
  if (FFamilyCode >= 502) {
    ok = FDevice->ReadTurn(flag);
    HighlightField(p->lsgl, ok);
    if (ok) FOutArray->AddControlBool(p->csgl, flag);
  }
  ok = FDevice->ReadQSafe(flag);
  HighlightField(p->lbcb, ok);
  if (ok) FOutArray->AddControlBool(p->cb, flag);

  if (v22) {
    ok = FDevice->ReadSafeModOff(flag);
    HighlightField(p->lbmodff, ok);
    if (ok) FOutArray->AddControlBool(p->cbmodff, flag);
  }
  ok = FDevice->ReadTimeGps(value);
  HighlightField(p->lbGPST, ok);
  if (ok) FOutArray->AddControlText(p->etGPST, QString::number(value));

  if (v22) {
    ok = FDevice->ReadSafeModOn(value);
    HighlightField(p->lbSafemodon, ok);
    if (ok) FOutArray->AddControlText(p->meSafemodon, QString::number(value));
  }
  ok = FDevice->ReadUSupp(flag);
  HighlightField(p->lb12, ok);
  HighlightField(p->lb24, ok);
  if (ok) {
    FOutArray->AddControlBool(p->rb12, flag);
    FOutArray->AddControlBool(p->rb24, !flag);
  }
  if (FVersionMajor == 502 && FVersionMinor == 31) {
    ok = FDevice->ReadGlonassEnabled(flag);
    HighlightField(p->lbGlo1, ok);
    HighlightField(p->lbGlo2, ok);
    if (ok) {
      FOutArray->AddControlBool(p->rbGlo1, flag);
      FOutArray->AddControlBool(p->rbGlo2, !flag);
    }
  }
  if (FirmwareAtLeast(FVersionMajor, FVersionMinor, 133)) {
    const int32_t mode = FDevice->ReadDoubleGps();
    if (mode != -1) {
      // The receiver mode is shown on the GPS page, when the program has it.
      for (const char* label : {"Label2", "Label3", "Label4"})
        HighlightField(PageControl("formGPS", label), true);
      const char* button = mode == 0x00 ? "g13" : mode == 0x55 ? "g12" : mode == 0xFF ? "g11" : nullptr;
      if (button)
        if (QWidget* b = PageControl("formGPS", button)) FOutArray->AddControlBool(b, true);
    }
  }
}

void TController::WriteCommonPage() {
  TformCommon* p = FWindow->formCommon;
  if (!p) return;
  // The values on the page when the write starts, taken on the window's thread.
  TformCommon::TValues v;
  UiSync::Call([&] { v = p->Values(); });
  const bool v22 = FirmwareAtLeast(FVersionMajor, FVersionMinor, 22);

  HighlightField(p->lbetObjNum, FDevice->WriteObject(StrToInt(v.etObjNum)));
  HighlightField(p->lbetLat, FDevice->WriteLatitude(StrToInt(v.etLat)));
  HighlightField(p->lbetLon, FDevice->WriteLongitude(StrToInt(v.etLon)));
  if (FFamilyCode >= 118) HighlightField(p->lbPI, FDevice->WriteTimeFix(StrToInt(v.etPI)));
  if (FFamilyCode >= 502) HighlightField(p->lsgl, FDevice->WriteTurn(v.csgl));
  HighlightField(p->lbcb, FDevice->WriteQSafe(v.cb));
  if (v22) HighlightField(p->lbmodff, FDevice->WriteSafeModOff(v.cbmodff));
  HighlightField(p->lbGPST, FDevice->WriteTimeGps(StrToInt(v.etGPST)));
  if (v22) HighlightField(p->lbSafemodon, FDevice->WriteSafeModOn(StrToInt(v.meSafemodon)));
  {
    const bool ok = FDevice->WriteUSupp(v.rb12);
    HighlightField(p->lb12, ok);
    HighlightField(p->lb24, ok);
  }
  if (FVersionMajor == 502 && FVersionMinor == 31) {
    const bool ok = FDevice->WriteGlonassEnabled(v.rbGlo1);
    HighlightField(p->lbGlo1, ok);
    HighlightField(p->lbGlo2, ok);
  }
}

// ---------------------------------------------------------------- gates

void TController::ApplyFeatureGates() {
  FWindow->SetConnectedState();
  if (TformCommon* c = FWindow->formCommon) {
    const bool v22 = FirmwareAtLeast(FVersionMajor, FVersionMinor, 22);
    c->lbPI->setVisible(FFamilyCode >= 118);
    c->etPI->setVisible(FFamilyCode >= 118);
    c->lsgl->setVisible(FFamilyCode >= 502);
    c->csgl->setVisible(FFamilyCode >= 502);
    c->lbmodff->setVisible(v22);
    c->cbmodff->setVisible(v22);
    c->lbSafemodon->setVisible(v22);
    c->meSafemodon->setVisible(v22);
    c->RzGroupBox4->setVisible(FVersionMajor == 502 && FVersionMinor == 31);
  }
}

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

namespace {

// Window's thread: waits until `done` holds, with the window live: repaints,
// timers, input and the loop's synchronised calls are all served. Should the
// application quit meanwhile (which ends every event loop), the rest of the
// wait serves the synchronised calls only.
void WaitServingTheWindow(const std::function<bool()>& done) {
  if (!done() && QCoreApplication::instance() && UiSync::OnUiThread()) {
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
      if (done()) loop.quit();
    });
    poll.start();
    loop.exec();
  }
  UiSync::ServeUntil(done);
}

}  // namespace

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
  WaitServingTheWindow([request] { return request->Done.load(); });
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
