// TController: the GPS receiver module behind the panel. GPS access switches
// the panel into passing the line through to the receiver; while it is on the
// keep-alive pauses, and the receiver's parameters travel as binary packets.
// Every exchange here runs on the command loop (the window's packet write is
// handed to it), so two threads never use the line at once.
#include "config/session/controller.h"
#include "config/session/session_window.h"
#include "config/session/gps_packets.h"
#include "config/session/ui_sync.h"
#include "link/dev_korvant.h"
#include "link/helpers.h"
#include "link/modem_worker.h"
#include "link/panel_refusal.h"

namespace {

constexpr int kPacketTries = 8;
const char* const kAccessOn = "GPSACCESS_ON\r";    // the worker adds CR LF
const char* const kAccessOff = "GPSACCESS_OFF\r";  // written as it stands
const QString kGpsPage = QStringLiteral("formGPS");

TControlAddress OnGpsPage(const char* control) { return {kGpsPage, control}; }

}  // namespace

void TController::ReadGpsPacket() {
  if (!FWindow->HasPage(kGpsPage)) return;
  TComPortWorker* port = FModem->FPort;
  const std::string request = GpsPacket::SettingsRequest();
  FWindow->PostMemo(QString::fromStdString("write = " + StrToHex(request)), false);
  port->WriteBytes(request);

  std::vector<uint8_t> reply;
  GpsPacket::TReceiverSettings settings;
  bool valid = false;
  for (int attempt = 0; attempt < kPacketTries && !valid && !Cancelled(); ++attempt) {
    FWindow->PostControlText(OnGpsPage("ProgressBar1"), QString::number(attempt));
    valid = port->WaitPacket(reply, GpsPacket::kSettingsReplyId, GpsPacket::kSettingsReplySize,
                             FTimings.GpsPacketReads) &&
            GpsPacket::DecodeSettingsReply(reply, settings);
    if (!valid) {
      port->WriteBytes(request);
      Memo("повтор чтения пакета 0x83 ");
      PauseMs(FTimings.GpsRetryPauseMs);
    }
  }
  UiSync::Call([this] {
    FWindow->SetControlEnabled(OnGpsPage("RzButton2"), true);
    FWindow->SetControlVisible(OnGpsPage("ProgressBar1"), false);
  });

  const auto labels = {"Label6", "Label7", "Label8"};
  if (!valid) {
    // Nothing of a reply that did not check reaches the page.
    Memo("ошибка чтения пакета 0x83 ");
    HighlightField(kGpsPage, labels, false);
    return;
  }
  Memo("res = " + StrToHex(BytesToString(reply)));
  FWindow->PostControlText(OnGpsPage("SpinEdit3"), QString::number(settings.gdopMask));
  FWindow->PostControlText(OnGpsPage("SpinEdit1"), QString::number(settings.elevationMask));
  FWindow->PostControlText(OnGpsPage("SpinEdit2"), QString::number(settings.extrapolationTime));
  FWindow->PostControlText(OnGpsPage("CheckBox4"), settings.extrapolationOn ? "-1" : "0");
  FWindow->PostControlText(OnGpsPage("CheckBox3"), settings.dynamicFilter ? "-1" : "0");
  HighlightField(kGpsPage, labels, true);
}

void TController::ToggleGpsAccess() {
  if (!FWindow->HasPage(kGpsPage)) return;
  if (!FWindow->GpsAccessShown()) {
    std::string reply;
    const bool ok = FModem->SendAndWait(kAccessOn, reply, "OK", 3, FDevice->Timeouts().SettingMs, true);
    if (!ok || reply.find(panelreply::kRefusal) != std::string::npos) return;  // access stays off, the page unchanged
    FGpsAccess.store(true);
    FWindow->SetGpsAccessShown(true);
  } else {
    // Also the first switch of a session after an earlier one left access on.
    DisableUI();
    try {
      SwitchGpsAccessOff(FTimings.GpsAccessOffMs);
    } catch (...) {
      EnableUI();
      throw;
    }
    EnableUI();
  }
  ShowGpsAccess();
}

bool TController::SwitchGpsAccessOff(int waitMs) {
  FModem->FPort->WriteString(kAccessOff);
  std::string reply;
  if (!FModem->WaitReply(reply, waitMs, "OK")) return false;
  FGpsAccess.store(false);
  FWindow->SetGpsAccessShown(false);
  return true;
}

void TController::EndGpsAccess() {
  if (!FGpsAccess.load()) return;
  try {
    // A line that still answers does so within a panel word's time; a dead
    // one must not hold up the end of the session (or of the program).
    SwitchGpsAccessOff(FDevice->Timeouts().SettingMs);
  } catch (...) {
    // The line is gone.
  }
  // Without the switch-off access stays on, and the next session's first
  // switch turns it off.
  ShowGpsAccess();
}

void TController::ShowGpsAccess() {
  if (!FWindow->HasPage(kGpsPage)) return;
  const bool on = FWindow->GpsAccessShown();
  UiSync::Call([this, on] { FWindow->ShowGpsAccess(on); });
}

void TController::WriteGpsPacket(const std::string& packet) {
  RunOnLoop([this, &packet] { FModem->FPort->WriteBytes(packet); });
}
