#pragma once
// Main window of Kortrans: connect to a panel, move its history into the
// database or a history text file, load such a file into the database, and show
// what the worker threads report.
//
// Worker events arrive on the worker's thread; each becomes a blocking call on
// the window's thread. Whenever the window waits for a worker to end, it keeps
// serving those calls, so a worker's last events never block.
#include <QMainWindow>
#include <functional>
#include <memory>
#include <string>

#include "transfer/core/korvant_thread.h"
#include "transfer/core/my_db.h"

class QAction;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QToolButton;
class TDBThread;
class TFormAbout;
class TformDB;

class TformMain : public QMainWindow {
 public:
  explicit TformMain(QWidget* parent = nullptr);
  ~TformMain() override;

  // Database settings, from Kortrans.ini at start, written back at close.
  const TMSOpt& Settings() const { return settings_; }
  // Waits of the device session and of the database connections; tests
  // shorten them.
  TKorvantTimings SessionTimings;
  TMyDBTimeouts DatabaseTimeouts;

  TKorvantThread* Session() const { return session_.get(); }
  TDBThread* Loader() const { return loader_.get(); }

  // Handlers, as the controls and menus call them.
  void LoadSettings();
  void SaveSettings();
  void tbConnectClick();
  void tbDisconnectClick();
  void btnLoadHistoryToDBClick();
  void btnLoadHistoryToFileClick();
  void btnLoadHistoryFromFileClick();
  void btnClearClick();
  void mnuConnectDBClick();
  void ExitClick();
  void AboutClick();

  // Worker events.
  void ThreadMessage(const std::string& text);
  void ThreadPort(const std::string& text);
  void ThreadVersion(const std::string& text);
  void ThreadObject(int n);
  void ThreadProgressMax(int n);
  void ThreadProgressStep(int n);
  void ThreadConnected(bool b);
  void ThreadMenus(bool b);
  void FileThreadMenus(bool b);

  QToolButton* tbConnect;
  QToolButton* tbDisconnect;
  QPushButton* btnLoadHistoryToDB;
  QPushButton* btnLoadHistoryToFile;
  QPushButton* btnLoadHistoryFromFile;
  QPushButton* btnClear;
  QMenu* N1;
  QMenu* N5;
  QMenu* N6;
  QMenu* N3;
  QAction* N2;
  QAction* mnuConnectDB;
  QAction* mnuConnect;
  QAction* mnuDisconnect;
  QAction* N4;
  QLabel* statusPanels[3];
  QLabel* pOBJ;
  QLabel* PPr;
  QProgressBar* ProgressBar1;
  QPlainTextEdit* log;
  TformDB* formDB;
  TFormAbout* formAbout;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  // Runs f on the window's thread and returns once it ran.
  void InWindowThread(std::function<void()> f);
  void ServeUntil(const std::function<bool()>& done);
  // Runs work (a database connect) on a helper thread while the window goes on
  // serving its events and shows what it waits for; returns when work is done.
  void WhileServing(const std::string& waitingFor, const std::function<void()>& work);
  // The settings as the worker threads' connections take them.
  TMSOpt ConnectionSettings() const;
  void StopSession();
  void StopLoader();
  void SetMenusState(bool b, bool connectionMenuToo);
  // Empties the progress text and bar as a new session or file load starts.
  void ResetProgress();

  TMSOpt settings_;
  std::unique_ptr<TKorvantThread> session_;
  std::unique_ptr<TDBThread> loader_;
  int progressMax_ = 100;  // the progress bar's maximum as the workers set it (100 at start)
  bool closed_ = false;
  bool waiting_ = false;       // WhileServing runs
  bool closePending_ = false;  // a close came while it ran
};
