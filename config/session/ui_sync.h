#pragma once
// Synchronised calls from worker threads to the window's thread.
//
// A worker hands a piece of work to the window's thread and blocks until it has
// run there (a blocking queued call). The window's thread, when it must wait for
// a worker to end, keeps serving those calls (ServeUntil); a plain join would
// deadlock against a worker that is blocked in Call.
#include <functional>

namespace UiSync {

// Runs `work` on the window's thread and returns when it has run. Called on the
// window's thread itself, it runs at once. An exception thrown by `work` is
// rethrown in the caller.
void Call(const std::function<void()>& work);

// Window's thread: runs every pending call now.
void ServePending();

// Window's thread: waits until `done` returns true, serving calls meanwhile.
// `done` is tested after each served batch and whenever Wake is called, at
// the latest every 20 ms.
void ServeUntil(const std::function<bool()>& done);

// Window's thread: waits until `done` returns true with the window live:
// repaints, timers, input and the synchronised calls are all served. Should
// the application quit meanwhile (which ends every event loop), the rest of
// the wait serves the synchronised calls only. Without an application, or off
// the window's thread, it is ServeUntil.
void WaitServingEvents(const std::function<bool()>& done);

// Wakes a window thread that waits in ServeUntil (for example when a worker ends).
void Wake();

// True on the window's (application's) thread.
bool OnUiThread();

}  // namespace UiSync
