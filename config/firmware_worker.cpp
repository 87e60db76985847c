/*
 * Runs a job on its own thread and lets the caller wait for it while still serving calls queued
 * for the window's thread. The thread sets a finished flag and wakes the queue when the job ends;
 * both waiting paths serve queued calls until that flag is set, then join.
 */
#include "config/firmware_worker.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include "config/ui_sync.h"

TFirmwareWorker::TFirmwareWorker(std::function<void(TFirmwareWorker&)> job) : FJob(std::move(job)) {}

TFirmwareWorker::~TFirmwareWorker() { StopAndJoin(); }

void TFirmwareWorker::StopAndJoin() {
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
  if (serveEvents && QCoreApplication::instance())
    WaitServingEvents([this] { return FFinished.load(); });
  else
    UiSync::ServeUntil([this] { return FFinished.load(); });
  FThread.join();
}

void WaitServingEvents(const std::function<bool()>& done) {
  if (done()) return;
  QEventLoop loop;
  QTimer poll;
  // Every 10 ms the loop serves queued calls and checks done, so Qt events keep being handled
  // while the job runs.
  poll.setInterval(10);
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    UiSync::ServePending();
    if (done()) loop.quit();
  });
  poll.start();
  loop.exec();
}
