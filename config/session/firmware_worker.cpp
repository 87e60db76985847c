/*
 * Runs a worker's Execute on its own thread and lets the window's thread wait for its end. The
 * thread sets FFinished and then wakes UiSync, whose wait loops test FFinished before the join.
 */
#include "config/session/firmware_worker.h"

#include "config/session/ui_sync.h"

TFirmwareWorker::TFirmwareWorker(std::function<void(TFirmwareWorker&)> job) : FJob(std::move(job)) {}

TFirmwareWorker::~TFirmwareWorker() { StopAndJoin(); }

void TFirmwareWorker::StopAndJoin() {
  // A worker that was never started returns at once; otherwise Stop is set before the wait, so
  // Execute leaves at its next boundary.
  if (!FThread.joinable()) return;
  Stop();
  WaitFor(false);
}

void TFirmwareWorker::Start() {
  if (FThread.joinable()) return;
  FThread = std::thread([this] {
    try {
      Execute();
    } catch (...) {
      // Execute reports its own failures; nothing may leave the thread.
    }
    FFinished.store(true);
    UiSync::Wake();
  });
}

void TFirmwareWorker::Execute() {
  if (FJob) FJob(*this);
}

void TFirmwareWorker::WaitFor(bool serveEvents) {
  if (!FThread.joinable()) return;
  if (serveEvents)
    UiSync::WaitServingEvents([this] { return FFinished.load(); });
  else
    UiSync::ServeUntil([this] { return FFinished.load(); });
  FThread.join();
}
