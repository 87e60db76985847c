// The main window's side of the firmware updates: the resume state, the
// boot-loader connect, handing the session from the command loop to an
// update thread, the update from a HEX file (UpdateFromHexClick, menu item
// N4), and the end of a session that an update held.
#include <QMessageBox>
#include <QProgressBar>
#include <QLineEdit>

#include "config/window/form_main.h"
#include "config/window/form_update_builtin.h"
#include "config/window/form_update_hex_file.h"
#include "config/session/hex_update.h"
#include "config/session/firmware_image.h"
#include "config/session/main_thread.h"
#include "config/window/out_appliers.h"
#include "config/window/translation.h"
#include "config/session/ui_sync.h"

TPanelIdentity TformMain::LastIdentified() const {
  std::lock_guard<std::mutex> lock(FLastPanelMutex);
  return FLastPanel;
}

void TformMain::SetLastIdentified(const TPanelIdentity& panel) {
  std::lock_guard<std::mutex> lock(FLastPanelMutex);
  FLastPanel = panel;
}

void TformMain::ForgetUpdateEdition() {
  if (formUpdateIns) formUpdateIns->ForgetEdition();
}

void TformMain::ResetUpdateState() {
  // The dialog keeps its state while it is shown (an update may be starting).
  if (formUpdateIns && !formUpdateIns->isVisible()) formUpdateIns->FState = TformUpdateIns::kIdle;
}

void TformMain::OfferFirmwareUpdate(const TPanelIdentity& panel) {
  TformUpdateIns* dialog = formUpdateIns;
  if (!dialog) return;
  // Whatever the answer, the user who asked hears it: a firmware the program
  // does not update, no built-in image for this panel, or nothing newer.
  const char* answer = nullptr;
  if (!fw::kBuiltInUpdateOffer.Holds(panel))
    answer = "strNotUpdatable";
  else if (!dialog->FImages.Holds(1) ||
           !dialog->FImages.Holds(ImageSlotFor(panel.modelIndex, panel.at45Chip, panel.newLine)))
    answer = "strNoImage";
  else if (!dialog->UpdateAvailable(panel))
    answer = "strUpToDate";
  if (answer)
    FOutArray->AddMessage(dialog->siLang1->Str(answer));
  else
    dialog->show();
}

TFirmwareResume TformMain::FirmwareResume() const {
  std::lock_guard<std::mutex> lock(FResumeMutex);
  TFirmwareResume r;
  r.row = FResumeRow.load();
  r.xorIndex = FXorIndex.load();
  for (size_t i = 0; i < r.blockXor.size(); ++i) r.blockXor[i] = static_cast<uint8_t>(FBlockXor[i].load());
  r.image = FResumeImage;
  return r;
}

void TformMain::SetFirmwareResume(const TFirmwareResume& r) {
  std::lock_guard<std::mutex> lock(FResumeMutex);
  SetResumeRow(r.row);
  FXorIndex.store(r.xorIndex);
  for (size_t i = 0; i < r.blockXor.size(); ++i) FBlockXor[i].store(r.blockXor[i]);
  FResumeImage = r.image;
}

void TformMain::BootLoaderFound() {
  FUpdateOwnsSession = true;
  if (formUpdateIns) formUpdateIns->ShowForBootLoader(FirmwareResume());
}

void TformMain::TakeOverSession(bool hexUpdate) {
  FUpdateOwnsSession = true;
  if (!FController) return;
  if (hexUpdate) {
    FController->FKeepAliveOff.store(true);
    FController->FDisconnectOnEnd.store(false);  // the update ends the session itself
  }
  if (FMainThread && !FMainThread->Finished()) {
    // A keep-alive under way gives up at once; the loop is not restarted.
    FMainThread->Stop();
    UiSync::WaitServingEvents([this] { return !FMainThread || FMainThread->Finished(); });
  }
}

void TformMain::StartFirmwareWorker(TFirmwareWorker* worker) {
  if (FUpdateThread) {
    FUpdateThread->Stop();
    FUpdateThread->WaitFor();
    delete FUpdateThread;
  }
  FUpdateThread = worker;
  worker->Start();
}

void TformMain::StopFirmwareWorker() {
  if (!FUpdateThread || FEndingSession) return;
  // A disconnect click meanwhile leaves the teardown to the caller.
  FEndingSession = true;
  FUpdateThread->Stop();
  FUpdateThread->WaitFor();
  FEndingSession = false;
}

void TformMain::LeaveUpdateSession(bool reconnect) {
  if (FMainThread && !FMainThread->Finished()) {
    // The command loop still holds the line (the start failed before taking
    // it over): its own end says the session's last words. Its click on the
    // disconnect button is applied now, while the button is disabled, and
    // never reaches the next session.
    tbtnDisconnectClick();
    DrainOutQueue(*FOutArray);
  } else if (FController && !FEndingSession) {
    // The session's last words (cable end or hang-up) on a thread of their
    // own; the window stays live meanwhile.
    TController* controller = FController;
    StartFirmwareWorker(new TFirmwareWorker([controller](TFirmwareWorker&) { controller->Disconnect(); }));
    FEndingSession = true;
    FUpdateThread->WaitFor();
    FEndingSession = false;
    DrainOutQueue(*FOutArray);  // the disconnect's memo lines and its click
    if (FController || FMainThread || FPortWorker) tbtnDisconnectClick();
  }
  if (reconnect) tbtnConnectClick();
}

void TformMain::UpdateFromHexClick() {
  if (!formUpdateInsertion || FUpdateThread || formUpdateInsertion->exec() != QDialog::Accepted) return;
  RzProgressBar1->setValue(0);
  if (!FController) return;
  const bool withFile = !formUpdateInsertion->etPath->text().isEmpty();
  if (withFile && !formUpdateInsertion->ImageValid()) {
    // A refused (or never read) file: nothing is sent and the session goes on.
    QString text = formUpdateInsertion->Refusal();
    if (text.isEmpty()) text = formUpdateInsertion->siLang1->Str("strNoGrid");
    if (formUpdateInsertion->FMessageBox)
      formUpdateInsertion->FMessageBox(text);
    else
      QMessageBox::warning(this, formUpdateInsertion->windowTitle(), text);
    return;
  }
  std::vector<std::vector<uint8_t>> rows;
  const int total = (formUpdateInsertion->GridRowCount() - 1) / 8 + 103;
  if (withFile) {
    rows = formUpdateInsertion->GridRows();
    FController->FKeepAliveOff.store(true);
    FController->DisableUI();
    RzProgressBar1->setMaximum(total);
  }
  TakeOverSession(true);
  if (!FController) return;
  std::string key = ImageKey("file", rows);
  StartFirmwareWorker(new THexUpdateThread(this, FController, std::move(rows), std::move(key), total, FUpdateTimings));
}
