/*
 * Runs the panel session on its own thread. Execute connects and then loops, serving loop requests
 * and one pending command code at a time, until Stop sets the terminate flag or an exception ends
 * the loop. The UI thread hands work over by storing a code with SetCommand, and Wake bumps a
 * counter so SleepMs returns early. WaitFor waits on FFinished through UiSync before it joins.
 */
#include "config/main_thread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <chrono>

#include "config/controller.h"
#include "config/form_flags.h"
#include "config/form_keys.h"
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
  // While the thread is joinable, another Start does nothing, even after Execute has ended, until
  // WaitFor joins it.
  if (FThread.joinable()) return;
  FThread = std::thread([this] { Execute(); });
}

void TMainThread::Stop() {
  FController->Cancel();
  FTerminated.store(true);
  Wake();
}

void TMainThread::SetCommand(uint8_t code) {
  FCommand.store(code);
  Wake();
}

void TMainThread::Wake() {
  {
    std::lock_guard<std::mutex> lock(FWakeMutex);
    // Counting under the mutex lets SleepMs tell a wake during its wait from one that came before
    // it started.
    ++FCommandsSet;
  }
  FWakeup.notify_all();
}

void TMainThread::WaitFor(bool serveEvents) {
  if (!FThread.joinable()) return;
  if (serveEvents)
    UiSync::WaitServingEvents([this] { return FFinished.load(); });
  else
    UiSync::ServeUntil([this] { return FFinished.load(); });
  FThread.join();
}

void TMainThread::SleepMs(int ms) {
  std::unique_lock<std::mutex> lock(FWakeMutex);
  // Only wakes after this point end the wait early; e.g. a SetCommand made just before still waits
  // out the full ms.
  const uint64_t seen = FCommandsSet;
  FWakeup.wait_for(lock, std::chrono::milliseconds(ms),
                   [&] { return FTerminated.load() || FCommandsSet != seen; });
}

// Returns false for an unknown code, which Execute then leaves in FCommand, so it is tried again
// on every pass.
bool TMainThread::RunCommand(uint8_t code) {
  switch (code) {
    case kCmdReadPage: FController->ReadPage(); return true;
    case kCmdWritePage: FController->WritePage(); return true;
    case kCmdReadAll: FController->ReadAllPages(); return true;
    case kCmdWriteAll: FController->WriteAllPages(); return true;
    case kCmdGpsPacket: FController->ReadGpsPacket(); return true;
    case kCmdGpsAccess: FController->ToggleGpsAccess(); return true;
    case kCmdFirmwareCheck: CheckFirmwareUpdate(); return true;
    case kCmdClearHistory: FController->ClearHistory(); return true;
    case kCmdSyncReadPoint: FController->SyncReadPoint(); return true;
    case kCmdHistoryNewer: FController->ReadHistoryNewer(); return true;
    case kCmdHistoryOlder: FController->ReadHistoryOlder(); return true;
    case kCmdResetFlags: ResetFlags(*FController); return true;
    case kCmdPresentedKey: ReadPresentedKey(*FController); return true;
    case kCmdApplyOutputs: FController->ApplyOutputs(); return true;
    case kCmdStartFobLearning: FController->StartFobLearning(); return true;
    case kCmdEndFobLearning: FController->EndFobLearning(); return true;
    case kCmdDeleteFobs: FController->DeleteFobs(); return true;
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
  // e.g. 502.29 and 502.141 are refused, while 502.30 and 503.0 pass.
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
        // An idle pass keeps the link alive and sleeps twice, about 100 ms unless woken. After a
        // command, only the final sleep runs.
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
    // Runs however the loop ended; the link is closed only when FDisconnectOnEnd asks for it.
    FController->SetLoopRunning(false);
    if (FController->FDisconnectOnEnd.load()) FController->Disconnect();
  }
  // FFinished is set before UiSync::Wake, so a WaitFor woken by it sees the flag and joins.
  // OnFinished is copied into the queued lambda and runs later on the application's event loop, or
  // not at all without an application instance.
  FFinished.store(true);
  UiSync::Wake();
  if (OnFinished) {
    if (QCoreApplication* app = QCoreApplication::instance()) {
      auto cb = OnFinished;
      QMetaObject::invokeMethod(app, [cb] { cb(); }, Qt::QueuedConnection);
    }
  }
}
