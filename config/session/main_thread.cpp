/*
 * Runs one connection's command loop on a thread of its own. Execute connects, then on each round
 * serves the controller's loop requests, takes the oldest queued code under FCommandMutex and runs
 * it, or sends a keep-alive when nothing is queued. SetCommand queues codes from the window, and
 * Wake raises FCommandsSet under FWakeMutex so that a SleepMs in progress ends early. Stop cancels
 * the controller and sets FTerminated. The destructor and WaitFor serve the thread's synchronised
 * calls until FFinished is set, then join. When the loop ends it disconnects, marks itself
 * finished and queues OnFinished on the application's thread.
 */
#include "config/session/main_thread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <chrono>

#include "config/session/controller.h"
#include "config/session/session_window.h"
#include "config/session/ui_sync.h"

TMainThread::TMainThread(TController* controller) : FController(controller) {}

// Stop is only asked for when the loop has not finished. WaitFor keeps serving the thread's UiSync
// calls so that the thread can reach its end before the join.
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
  // The cancel comes first so that a modem exchange in progress aborts. Wake then ends any sleep
  // at once, so the loop sees FTerminated without waiting out the 50 ms.
  FController->Cancel();
  FTerminated.store(true);
  Wake();
}

void TMainThread::SetCommand(uint8_t code, TformIncl* page) {
  if (code == kCmdIdle) return;  // nothing to run
  {
    std::lock_guard<std::mutex> lock(FCommandMutex);
    FPending.push_back({code, page});
  }
  Wake();
}

uint8_t TMainThread::Command() const {
  std::lock_guard<std::mutex> lock(FCommandMutex);
  if (FCommand != kCmdIdle) return FCommand;
  return FPending.empty() ? uint8_t{kCmdIdle} : FPending.front().code;
}

uint8_t TMainThread::TakeCommand() {
  std::lock_guard<std::mutex> lock(FCommandMutex);
  // While a code is still marked running, it is returned again and nothing is taken from the
  // queue.
  if (FCommand != kCmdIdle) return FCommand;
  if (FPending.empty()) return kCmdIdle;
  const TPending next = FPending.front();
  FPending.pop_front();
  // The page is handed over before the code shows as running.
  if (next.page) FController->SetPage(next.page);
  FCommand = next.code;
  return next.code;
}

void TMainThread::Wake() {
  {
    std::lock_guard<std::mutex> lock(FWakeMutex);
    // A counter rather than a flag: SleepMs compares it with the value it saw on entry, so
    // spurious wakeups do not end a sleep, while any SetCommand or Stop during the sleep does.
    ++FCommandsSet;
  }
  FWakeup.notify_all();
}

void TMainThread::WaitFor(bool serveEvents) {
  // A thread that was never started leaves nothing to wait for.
  if (!FThread.joinable()) return;
  if (serveEvents)
    UiSync::WaitServingEvents([this] { return FFinished.load(); });
  else
    UiSync::ServeUntil([this] { return FFinished.load(); });
  // The join comes only after FFinished, so the loop has already passed its last synchronised call
  // and cannot block on the thread that is joining.
  FThread.join();
}

void TMainThread::SleepMs(int ms) {
  std::unique_lock<std::mutex> lock(FWakeMutex);
  const uint64_t seen = FCommandsSet;
  FWakeup.wait_for(lock, std::chrono::milliseconds(ms),
                   [&] { return FTerminated.load() || FCommandsSet != seen; });
}

bool TMainThread::RunCommand(uint8_t code) {
  switch (code) {
    case kCmdReadPage: FController->ReadPage(); return true;
    case kCmdWritePage: FController->WritePage(); return true;
    case kCmdReadAll: FController->ReadAllPages(); return true;
    case kCmdWriteAll: FController->WriteAllPages(); return true;
    case kCmdGpsPacket: FController->ReadGpsPacket(); return true;
    case kCmdGpsAccess: FController->ToggleGpsAccess(); return true;
    // The one listed routine that is not a controller method.
    case kCmdFirmwareCheck: CheckFirmwareUpdate(); return true;
    case kCmdClearHistory: FController->ClearHistory(); return true;
    case kCmdSyncReadPoint: FController->SyncReadPoint(); return true;
    case kCmdHistoryNewer: FController->ReadHistoryNewer(); return true;
    case kCmdHistoryOlder: FController->ReadHistoryOlder(); return true;
    case kCmdResetFlags: FController->ResetFlags(); return true;
    case kCmdPresentedKey: FController->ReadPresentedKey(); return true;
    case kCmdApplyOutputs: FController->ApplyOutputs(); return true;
    case kCmdStartFobLearning: FController->StartFobLearning(); return true;
    case kCmdEndFobLearning: FController->EndFobLearning(); return true;
    case kCmdDeleteFobs: FController->DeleteFobs(); return true;
    default:
      return false;
  }
}

void TMainThread::CheckFirmwareUpdate() {
  TSessionWindow& window = FController->Window();
  // Two separate calls, so that Identity runs off the window's thread, between them.
  UiSync::Call([&window] { window.ResetUpdateState(); });
  const TPanelIdentity panel = FController->Identity();
  UiSync::Call([&window, &panel] { window.OfferFirmwareUpdate(panel); });
}

void TMainThread::Execute() {
  bool connected = false;
  try {
    // An exception from Connect counts as a failed connection.
    connected = FController->Connect();
  } catch (...) {
    connected = false;  // Connect reports its own failures
  }
  if (!connected) {
    // Disconnect runs after a failed connect too.
    FController->Disconnect();
    TSessionWindow& window = FController->Window();
    UiSync::Call([&window] { window.ResetUpdateState(); });
  } else {
    try {
      UiSync::Call([this] { FController->ApplyFeatureGates(); });
      FController->SetLoopRunning(true);
      while (!FTerminated.load()) {
        FController->ServeLoopRequests();
        const uint8_t code = TakeCommand();
        if (code == kCmdIdle) {
          // The keep-alive goes only when nothing is queued. An idle round then sleeps twice, up
          // to 100 ms, while a round that ran a command sleeps once, 50 ms.
          FController->KeepAlive();
          SleepMs(50);
        } else {
          // A code no routine answers to is let go like a finished one, so
          // that it never holds up the commands given after it.
          RunCommand(code);
          // Clearing under the lock keeps Command and TakeCommand from seeing a code as still
          // running after its routine has returned.
          std::lock_guard<std::mutex> lock(FCommandMutex);
          FCommand = kCmdIdle;
        }
        SleepMs(50);
      }
    } catch (...) {
      // The page routines have logged a modem failure already; any exception
      // ends the session.
      FTerminated.store(true);
    }
    FController->SetLoopRunning(false);
    // FDisconnectOnEnd decides whether a loop that did connect also disconnects.
    if (FController->FDisconnectOnEnd.load()) FController->Disconnect();
  }
  // Set only after the disconnect, so that WaitFor returns after it. UiSync::Wake lets a waiting
  // serve loop check its predicate again.
  FFinished.store(true);
  UiSync::Wake();
  if (OnFinished) {
    if (QCoreApplication* app = QCoreApplication::instance()) {
      // The queued lambda holds a copy of the callback and not this. Without an application
      // instance, OnFinished is not run.
      auto cb = OnFinished;
      QMetaObject::invokeMethod(app, [cb] { cb(); }, Qt::QueuedConnection);
    }
  }
}
