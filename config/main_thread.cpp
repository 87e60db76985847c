#include "config/main_thread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <chrono>

#include "config/controller.h"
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
    case kCmdApplyOutputs: FController->ApplyOutputs(); return true;
    case kCmdStartFobLearning: FController->StartFobLearning(); return true;
    case kCmdEndFobLearning: FController->EndFobLearning(); return true;
    case kCmdDeleteFobs: FController->DeleteFobs(); return true;
    // The routines of these codes come with their pages; until then the
    // code is taken and nothing is sent.
    case kCmdClearHistory: case kCmdSyncReadPoint:
    case kCmdResetFlags: case kCmdHistoryNewer: case kCmdHistoryOlder:
    case kCmdPresentedKey: case kCmdGpsPacket: case kCmdGpsAccess:
      return true;
    default:
      return false;
  }
}

void TMainThread::CheckFirmwareUpdate() {
  // No built-in firmware images are carried yet, so there is never a newer
  // one to offer.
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
