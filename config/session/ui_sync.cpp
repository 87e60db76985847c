/*
 * Carries work from worker threads to the application's thread and blocks each worker until its
 * work has run there. Call queues a Pending record under gMutex and also posts ServePending to the
 * application object, so a window thread in an event loop or modal dialog picks it up, while a
 * window thread waiting in ServeUntil drains the queue itself. ServePending marks each record done
 * under the same mutex and notifies gChanged, which releases the waiting worker; an exception from
 * the work is stored and rethrown in the worker.
 */
#include "config/session/ui_sync.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QThread>
#include <QTimer>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>

namespace UiSync {
namespace {

// One queued call, shared by the queue, the waiting worker and the serving thread, so it outlives
// whichever side lets go first.
struct Pending {
  std::function<void()> work;
  bool done = false;
  std::exception_ptr error;
};

std::mutex gMutex;
std::condition_variable gChanged;  // a call was queued, a call finished, or Wake
std::deque<std::shared_ptr<Pending>> gQueue;

}  // namespace

bool OnUiThread() {
  QCoreApplication* app = QCoreApplication::instance();
  // Without an application every thread counts as the window's, so Call runs work inline.
  return app == nullptr || QThread::currentThread() == app->thread();
}

void ServePending() {
  for (;;) {
    std::shared_ptr<Pending> p;
    {
      std::lock_guard<std::mutex> lock(gMutex);
      // Each record is taken out under the lock but run outside it, so workers can queue further
      // calls while one runs.
      if (gQueue.empty()) return;
      p = gQueue.front();
      gQueue.pop_front();
    }
    try {
      p->work();
    } catch (...) {
      p->error = std::current_exception();
    }
    {
      std::lock_guard<std::mutex> lock(gMutex);
      // done is set under the mutex so the worker's wait predicate cannot miss it between its test
      // and its sleep.
      p->done = true;
    }
    gChanged.notify_all();
  }
}

void Call(const std::function<void()>& work) {
  if (OnUiThread()) {
    work();
    return;
  }
  auto p = std::make_shared<Pending>();
  p->work = work;
  {
    std::lock_guard<std::mutex> lock(gMutex);
    gQueue.push_back(p);
  }
  gChanged.notify_all();
  // Also reach a window thread that is in its event loop (or a modal dialog's).
  if (QCoreApplication* app = QCoreApplication::instance())
    QMetaObject::invokeMethod(app, [] { ServePending(); }, Qt::QueuedConnection);
  std::unique_lock<std::mutex> lock(gMutex);
  gChanged.wait(lock, [&] { return p->done; });
  if (p->error) std::rethrow_exception(p->error);
}

void ServeUntil(const std::function<bool()>& done) {
  for (;;) {
    ServePending();
    if (done()) return;
    std::unique_lock<std::mutex> lock(gMutex);
    // Calls queued while serving are served at once rather than after a 20 ms wait.
    if (!gQueue.empty()) continue;
    gChanged.wait_for(lock, std::chrono::milliseconds(20));
  }
}

void WaitServingEvents(const std::function<bool()>& done) {
  if (!done() && QCoreApplication::instance() && OnUiThread()) {
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
      ServePending();
      if (done()) loop.quit();
    });
    poll.start();
    loop.exec();
  }
  // Also reached after the event loop ends because the application quit, finishing the wait
  // without events.
  ServeUntil(done);
}

void Wake() { gChanged.notify_all(); }

}  // namespace UiSync
