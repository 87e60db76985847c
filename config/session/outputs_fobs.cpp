// TController: the Events page's direct actions: setting the outputs
// (command 23) and the key fobs of the radio module (commands 24 to 26).
#include "config/session/controller.h"
#include "config/session/session_window.h"
#include "config/session/ui_sync.h"
#include "link/dev_korvant.h"
#include "link/shared_texts.h"

namespace {

const QString kEventsPage = QStringLiteral("formEvents");
const QString kFobDialog = QStringLiteral("formRDlg");

}  // namespace

void TController::ApplyOutputs() {
  if (!FWindow->HasPage(kEventsPage)) return;
  bool out1 = false, out2 = false, dispatcher = false;
  int mode = 0;
  UiSync::Call([&] {
    out1 = FWindow->ControlChecked({kEventsPage, "CheckBox1"});
    out2 = FWindow->ControlChecked({kEventsPage, "CheckBox2"});
    // The work mode: the first of the seven mode buttons checked, 0 for none.
    for (int i = 1; i <= 7 && mode == 0; ++i)
      if (FWindow->ControlChecked({kEventsPage, QStringLiteral("RadioButton%1").arg(i)})) mode = i;
    dispatcher = !FWindow->ControlHidden({kEventsPage, "gbDisound"});
  });
  const TControlAddress output1{kEventsPage, "CheckBox1"};
  bool ok = false;
  if (!fw::kWorkMode5.Holds(Identity())) {
    ok = FDevice->WriteOuts(out1, out2);
  } else if (mode == 5) {
    // Output 1 belongs to the blocking in mode 5: the user sets output 2 only,
    // output 1 keeps the panel's state. Without that state nothing is written.
    bool panel1 = false, panel2 = false;
    if (FDevice->ReadOuts(panel1, panel2)) {
      ok = FDevice->WriteOuts(panel1, out2);
      FWindow->PostControlText(output1, panel1 ? "-1" : "0");
    }
  } else if (dispatcher && (mode == 1 || mode == 6)) {
    // Output 1 serves the dispatcher link.
    FWindow->PostControlText(output1, "0");
    ok = FDevice->WriteOuts(false, out2);
  } else {
    ok = FDevice->WriteOuts(out1, out2);
  }
  HighlightField(TControlAddress{kEventsPage, "lbbtnSET"}, ok);
}

bool TController::RtvCommand(const std::string& code) {
  DisableUI();
  FWindow->SetFobDialogLearning(false);
  std::string value;
  bool ok = false;
  try {
    ok = FDevice->SendRtvModeCode(code, value);
  } catch (...) {
    EnableUI();
    throw;
  }
  EnableUI();
  return ok && value.find('N') == std::string::npos;
}

namespace {

// Shows the key-fob dialog with a shared text.
void ShowRDlg(TSessionWindow& Window, const std::string& Text) {
  if (!Window.HasPage(kFobDialog)) return;
  Window.PostControlText({kFobDialog, "lbText"}, QString::fromStdString(Text));
  Window.PostControlText({kFobDialog, QString()}, "ShowDlg");
}

}  // namespace

void TController::StartFobLearning() {
  if (RtvCommand("01")) {
    // The dialog is in its learning state before it can be shown: its OK ends learning.
    FWindow->SetFobDialogLearning(true);
    ShowRDlg(*FWindow, SharedTexts().strstr31);
  } else {
    ShowRDlg(*FWindow, SharedTexts().strstr32);
  }
}

void TController::EndFobLearning() {
  if (RtvCommand("09")) {
    FWindow->PostControlText({kFobDialog, QString()}, "HideDlg");
  } else {
    ShowRDlg(*FWindow, SharedTexts().strstr35);
  }
}

void TController::DeleteFobs() {
  ShowRDlg(*FWindow, RtvCommand("02") ? SharedTexts().strstr33 : SharedTexts().strstr34);
}
