// The main window's side of the connection: the connect dialog, the chain
// built for one panel (log writer, port worker, modem worker, controller) and
// its command loop started; the disconnect, the session's end and the window's
// idle and connected states.
#include "config/window/form_main.h"

#include <QAction>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>

#include "config/window/dlg_connect.h"
#include "config/window/dlg_splash.h"
#include "config/window/form_history.h"
#include "config/window/form_main_internal.h"
#include "config/window/form_update_builtin.h"
#include "config/window/log_memo_writer.h"
#include "config/session/main_thread.h"
#include "config/window/out_appliers.h"
#include "config/window/settings_files.h"
#include "config/window/translation.h"
#include "config/session/ui_sync.h"
#include "link/com_port_worker.h"
#include "link/modem_worker.h"
#include "link/shared_texts.h"
#include "platform/clock.h"

bool TformMain::CreateTransport(const std::string& portName, int baudIndex, const std::string& phone,
                                bool waitRegistration) {
  try {
    FLogWriter = new TLogMemoWriter(Memo1, FOutArray);
    FPortWorker = new TComPortWorker(portName, baudIndex, FLogWriter, true);
    FPortWorker->Reopen();
    FModem = new TModemWorker(FPortWorker, phone, waitRegistration, FLogWriter, false);
    FModem->FRtsPulseHigh = FRtsFlag;
    if (FTuneModem) FTuneModem(*FModem);
    return true;
  } catch (const std::exception& e) {
    delete FModem;
    FModem = nullptr;
    delete FPortWorker;
    FPortWorker = nullptr;
    delete FLogWriter;
    FLogWriter = nullptr;
    const QString text = Q(SharedTexts().strer1) + " " + QString::fromStdString(e.what());
    if (FPortErrorBox)
      FPortErrorBox(text);
    else
      QMessageBox::critical(this, QString(), text);
    return false;
  }
}

void TformMain::FreeTransport() {
  delete FModem;
  FModem = nullptr;
  delete FPortWorker;
  FPortWorker = nullptr;
  delete FLogWriter;
  FLogWriter = nullptr;
}

void TformMain::EndSession() {
  if (FEndingSession) return;  // a disconnect click while this one waits
  FEndingSession = true;
  // The session's last words may take long (a modem that never answers its
  // hang-up, a panel gone silent): the window stays live meanwhile, but
  // nothing in it can start another action.
  const bool serveEvents = !FDestroying;
  bool locked = false;
  const auto lock = [&] {  // after the stop request, which must not wait for it
    if (!serveEvents || locked) return;
    LockForSessionEnd(true);
    locked = true;
  };
  // A firmware update stops at its next block boundary first.
  if (FUpdateThread) {
    FUpdateThread->Stop();
    lock();
    FUpdateThread->WaitFor(serveEvents);
    delete FUpdateThread;
    FUpdateThread = nullptr;
    if (FOutArray && !FDestroying) DrainOutQueue(*FOutArray);  // its last window changes, in order
  }
  FUpdateOwnsSession = false;
  if (FMainThread) {
    FMainThread->Stop();
    lock();
    FMainThread->WaitFor(serveEvents);
    delete FMainThread;
    FMainThread = nullptr;
  }
  delete FController;
  FController = nullptr;
  FreeTransport();
  if (locked) LockForSessionEnd(false);
  // What the ended session still had queued (its unlock, its own disconnect
  // click) is applied now, while no session exists, so that none of it
  // reaches the next one; the caller then sets the idle state again.
  if (FOutArray && !FDestroying) DrainOutQueue(*FOutArray);
  FEndingSession = false;
}

void TformMain::LockForSessionEnd(bool lock) {
  // The containers go, not the controls: what the ended session still queues
  // for its controls and menus keeps its effect once they come back.
  for (QWidget* w : {static_cast<QWidget*>(menuBar()), static_cast<QWidget*>(ToolBar1),
                     static_cast<QWidget*>(RzSplitter2), RzPanel3})
    w->setEnabled(!lock);
  if (lock)
    statusBar()->showMessage(
        siLang1->Str(FController && FController->ModemMode() ? "strEndingCall" : "strEndingCable"));
  else
    statusBar()->clearMessage();
}

void TformMain::SetIdleState() {
  tbtnConnect->setEnabled(true);
  for (QAction* a : {tbtnDisconnect, tbtnRead, tbtnReadAll, tbtnWrite, tbtnWriteAll}) a->setEnabled(false);
  mnuConnect->setEnabled(true);
  mnuDisconnect->setEnabled(false);
}

void TformMain::tbtnConnectClick() {
  if (FInConnect || FMainThread || FEndingSession) return;
  FInConnect = true;
  FDisconnectRequested = false;
  ForgetUpdateEdition();
  TIniFile ini;
  bool iniRead = true;
  try {
    ini = OpenCurrentIni();
  } catch (const std::exception&) {
    iniRead = false;  // a file that cannot be read is not overwritten either
  }
  TdlgConnect dlg(this, FPortLister ? FPortLister : TdlgConnect::TPortLister(SystemSerialPorts), this);
  dlg.setObjectName("dlgConnect");
  dlg.UpdateCOMListBtnClick();
  dlg.LoadSettings(ini);
  // After a successful firmware update the connection is made again without
  // the dialog (once).
  const bool afterUpdate = formUpdateIns && formUpdateIns->FState == TformUpdateIns::kDone;
  if (afterUpdate) {
    formUpdateIns->FState = TformUpdateIns::kIdle;
    UiSync::WaitServingEvents([end = MonotonicMs() + 100] { return MonotonicMs() >= end; });
  }
  if (afterUpdate || dlg.exec() == QDialog::Accepted) {
    if (CreateTransport(dlg.PortName(), 0, dlg.PhoneNumber().toStdString(), dlg.WaitRegistration())) {
      const bool modem = dlg.ModemMode();
      RzProgressBar1->reset();  // no progress of an earlier session stays on screen
      StatusBar1Panels[0]->setText(dlg.PortText());
      StatusBar1Panels[1]->setText(modem ? dlg.PhoneNumber() : QString());
      FController = new TController(FModem, this, modem, dlg.WaitReady(), FControllerTimings);
      if (FTuneController) FTuneController(*FController);
      FMainThread = new TMainThread(FController);
      const int serial = ++FSessionSerial;
      QPointer<TformMain> self(this);
      FMainThread->OnFinished = [self, serial] {
        if (self) self->SessionFinished(serial);
      };
      FMainThread->Start();

      dlgSplash->Panel2->clear();
      dlgSplash->SetCancelAction([this] {
        if (FPortWorker) FPortWorker->FAbort.store(true);
        // The modem worker gives up at once too: what the connect would send
        // next (the cable session's first word) is refused before the window
        // has come to stopping the loop.
        if (FController) FController->Cancel();
      });
      const int result = dlgSplash->exec();
      dlgSplash->SetCancelAction({});
      // A rejected shell ends the session also when its queued disconnect
      // click reached the button before the connected state enabled it.
      const bool alive = result == QDialog::Accepted && FMainThread && !FMainThread->Finished() &&
                         !FDisconnectRequested && !FController->FShellRejected.load();
      // A panel in its boot loader: the update dialog holds the session.
      const bool forUpdate = result == QDialog::Accepted && FUpdateOwnsSession && FController &&
                             !FDisconnectRequested;
      if (alive || forUpdate) {
        tbtnConnect->setEnabled(false);
        mnuConnect->setEnabled(false);
      } else {
        // Cancelled, failed, or ended during the connect: nothing of the chain
        // stays, and the window is back in its idle state.
        EndSession();
        SettleIdle();
      }
    }
  }
  if (iniRead) {
    dlg.SaveSettings(ini);
    try {
      ini.UpdateFile();
    } catch (const std::exception&) {
    }
  }
  FInConnect = false;
  FDisconnectRequested = false;
}

// Port, number, firmware, model and chip, IMEI: nothing of a session stays
// on the status bar after it (panel 4 only hosts the progress bar).
void TformMain::ClearSessionPanels() {
  for (int i : {0, 1, 2, 3, 5}) StatusBar1Panels[static_cast<size_t>(i)]->clear();
}

void TformMain::tbtnDisconnectClick() {
  if (FInConnect) {
    // The connect handler is still waiting in its dialogs; it ends the session.
    FDisconnectRequested = true;
    return;
  }
  SettleIdle();
  EndSession();
  SettleIdle();
}

void TformMain::SettleIdle() {
  SetIdleState();
  ClearSessionPanels();
  if (formHistory) formHistory->Button1->setEnabled(false);
}

void TformMain::SessionFinished(int serial) {
  // A session whose loop ended by itself (failed keep-alive, modem error) and
  // that the queued disconnect click did not tear down.
  if (serial == FSessionSerial && FMainThread && FMainThread->Finished() && !FInConnect && !FUpdateOwnsSession &&
      !FEndingSession)
    tbtnDisconnectClick();
}

void TformMain::SetConnectedState() {
  tbtnConnect->setEnabled(false);
  mnuConnect->setEnabled(false);
  mnuDisconnect->setEnabled(true);
  for (QAction* a : {tbtnDisconnect, tbtnRead, tbtnReadAll, tbtnWrite, tbtnWriteAll}) a->setEnabled(true);
  if (formHistory) formHistory->Button1->setEnabled(true);
}
