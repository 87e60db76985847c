#include "config/main_thread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <chrono>

#include "config/controller.h"
#include "config/form_update_ins.h"
#include "config/ui_sync.h"

TMainThread::TMainThread(TController* controller) : FController(controller) {}

TMainThread::~TMainThread() {
  if (FThread.joinable()) {
    if (!FFinished.load()) Stop();
    WaitFor();
  }
}

void TMainThread::Start() {
  if (FThread.joinable()) return;
  FThread = std::thread([this] { Execute(); });
}

void TMainThread::Stop() {
  FController->Cancel();
  FTerminated.store(true);
}

void TMainThread::WaitFor() {
  if (!FThread.joinable()) return;
  UiSync::ServeUntil([this] { return FFinished.load(); });
  FThread.join();
}

void TMainThread::SleepMs(int ms) {
  // Sleeps in short steps so that a stop does not wait for a whole pause.
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!FTerminated.load()) {
    auto now = std::chrono::steady_clock::now();
    if (now >= end) break;
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
        end - now, std::chrono::milliseconds(10)));
  }
}

bool TMainThread::RunCommand(uint8_t code) {
  switch (code) {
    case kCmdReadPage: FController->ReadPage(); return true;
    case kCmdWritePage: FController->WritePage(); return true;
    case kCmdReadAll: FController->ReadAllPages(); return true;
    case kCmdWriteAll: FController->WriteAllPages(); return true;
    case kCmdFirmwareCheck: CheckFirmwareUpdate(); return true;
    // The routines of these codes come with their pages; until then the
    // code is taken and nothing is sent.
    case kCmdClearHistory: case kCmdSyncReadPoint: case kCmdApplyOutputs:
    case kCmdStartFobLearning: case kCmdEndFobLearning: case kCmdDeleteFobs:
    case kCmdResetFlags: case kCmdHistoryNewer: case kCmdHistoryOlder:
    case kCmdPresentedKey: case kCmdGpsPacket: case kCmdGpsAccess:
      return true;
    default:
      return false;
  }
}

void TMainThread::CheckFirmwareUpdate() {
  UiSync::Call([] { ResetUpdateState(); });
  UiSync::Call([this] { OfferFirmwareUpdate(); });
}

void TMainThread::ResetUpdateState() {
  // The dialog keeps its state while it is shown (an update may be starting).
  if (formUpdateIns && !formUpdateIns->isVisible()) formUpdateIns->FState = TformUpdateIns::kIdle;
}

void TMainThread::OfferFirmwareUpdate() {
  TformUpdateIns* dialog = formUpdateIns;
  const TController& c = *FController;
  if (!dialog || !dialog->FImages.Holds(1)) return;
  const bool versionOk =
      (c.FVersionMajor == 502 && c.FVersionMinor >= 30 && c.FVersionMinor != 141) || c.FVersionMajor > 502;
  if (!versionOk) return;
  if (dialog->UpdateAvailable(c.FVersionText, c.FModelIndex, c.FAt45Chip != 0, c.GetNewLineFlag())) dialog->show();
}

void TMainThread::Execute() {
  bool connected = false;
  try {
    connected = FController->Connect();
  } catch (...) {
    connected = false;  // Connect reports its own failures
  }
  if (!connected) {
    FController->Disconnect();
    UiSync::Call([] { ResetUpdateState(); });
  } else {
    try {
      UiSync::Call([this] { FController->ApplyFeatureGates(); });
      FCommand.store(kCmdIdle);
      FController->SetLoopRunning(true);
      while (!FTerminated.load()) {
        FController->ServeLoopRequests();
        const uint8_t code = FCommand.load();
        if (code == kCmdIdle) {
          FController->KeepAlive();
          SleepMs(50);
        } else if (RunCommand(code)) {
          FCommand.store(kCmdIdle);
        }
        SleepMs(50);
      }
    } catch (...) {
      // The page routines have logged a modem failure already; any exception
      // ends the session.
      FTerminated.store(true);
    }
    FController->SetLoopRunning(false);
    if (FController->FDisconnectOnEnd.load()) FController->Disconnect();
  }
  FFinished.store(true);
  UiSync::Wake();
  if (OnFinished) {
    if (QCoreApplication* app = QCoreApplication::instance()) {
      auto cb = OnFinished;
      QMetaObject::invokeMethod(app, [cb] { cb(); }, Qt::QueuedConnection);
    }
  }
}
