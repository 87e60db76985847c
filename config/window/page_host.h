#pragma once
// TPageHost: what a settings page (and a dialog of the window) asks of the
// window that holds it. The main window implements it and hands it to each
// page as the page is created; a page reaches the session, its sibling pages
// and the window's help menu through it alone. Window's thread.
#include <cstdint>

#include <QString>

class QPoint;
class QWidget;
class TController;
class TformEvents;
class TformGPS;
class TformKeys;
class TformRDlg;

class TPageHost {
 public:
  virtual ~TPageHost() = default;

  // ---- the session ----
  // The connected session's controller; nullptr without one.
  virtual TController* Session() const = 0;
  // A command loop runs (a session is connected or connecting).
  virtual bool CommandLoopRuns() const = 0;
  // Hands a command code to the command loop; nothing without one.
  virtual void GiveCommand(uint8_t code) = 0;
  // The window is still creating its pages.
  virtual bool Creating() const = 0;

  // ---- the other pages and dialogs ----
  virtual TformEvents* EventsPage() const = 0;
  virtual TformGPS* GpsPage() const = 0;
  virtual TformKeys* KeysPage() const = 0;
  virtual TformRDlg* FobDialog() const = 0;

  // ---- the window ----
  virtual void PostMessage(const QString& text) = 0;                    // a queued message box
  virtual void PostMemo(const QString& text, bool stamped = true) = 0;  // a queued log line
  virtual void AppendMemo(const QString& text) = 0;                     // a log line at once
  // The help menu for the control whose help context is `context`, at `pos`.
  virtual void PopupHelp(int context, const QPoint& pos) = 0;
  // The window a page's own dialogs belong to.
  virtual QWidget* DialogOwner() = 0;
};
