// TController: the Events page's direct actions: setting the outputs
// (command 23) and the key fobs of the radio module (commands 24 to 26).
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>

#include "config/controller.h"
#include "config/form_events.h"
#include "config/session_window.h"
#include "config/form_rdlg.h"
#include "config/out_array.h"
#include "config/ui_sync.h"
#include "link/dev_korvant.h"
#include "link/shared_texts.h"

void TController::ApplyOutputs() {
  TformEvents* page = FWindow->EventsPage();
  if (!page) return;
  bool out1 = false, out2 = false, dispatcher = false;
  int mode = 0;
  UiSync::Call([&] {
    out1 = page->CheckBox1->isChecked();
    out2 = page->CheckBox2->isChecked();
    mode = page->WorkMode();
    dispatcher = !page->gbDisound->isHidden();
  });
  bool ok = false;
  if (!fw::kWorkMode5.Holds(Identity())) {
    ok = FDevice->WriteOuts(out1, out2);
  } else if (mode == 5) {
    // Output 1 belongs to the blocking in mode 5: the user sets output 2 only,
    // output 1 keeps the panel's state. Without that state nothing is written.
    bool panel1 = false, panel2 = false;
    if (FDevice->ReadOuts(panel1, panel2)) {
      ok = FDevice->WriteOuts(panel1, out2);
      FOutArray->AddControlBool(page->CheckBox1, panel1);
    }
  } else if (dispatcher && (mode == 1 || mode == 6)) {
    // Output 1 serves the dispatcher link.
    FOutArray->AddControlBool(page->CheckBox1, false);
    ok = FDevice->WriteOuts(false, out2);
  } else {
    ok = FDevice->WriteOuts(out1, out2);
  }
  HighlightField(page->lbbtnSET, ok);
}

bool TController::RtvCommand(const std::string& code) {
  DisableUI();
  if (FWindow->FobDialog()) FWindow->FobDialog()->FState.store(TformRDlg::kPlain);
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
void ShowRDlg(TOutArray& Out, TformRDlg* Dlg, const std::string& Text) {
  if (!Dlg) return;
  Out.AddControlText(Dlg->lbText, QString::fromStdString(Text));
  Out.AddControlText(Dlg, "ShowDlg");
}

}  // namespace

void TController::StartFobLearning() {
  TformRDlg* dlg = FWindow->FobDialog();
  if (RtvCommand("01")) {
    // The dialog is in its learning state before it can be shown: its OK ends learning.
    if (dlg) dlg->FState.store(TformRDlg::kLearning);
    ShowRDlg(*FOutArray, dlg, SharedTexts().strstr31);
  } else {
    ShowRDlg(*FOutArray, dlg, SharedTexts().strstr32);
  }
}

void TController::EndFobLearning() {
  TformRDlg* dlg = FWindow->FobDialog();
  if (RtvCommand("09")) {
    if (dlg) FOutArray->AddControlText(dlg, "HideDlg");
  } else {
    ShowRDlg(*FOutArray, dlg, SharedTexts().strstr35);
  }
}

void TController::DeleteFobs() {
  ShowRDlg(*FOutArray, FWindow->FobDialog(), RtvCommand("02") ? SharedTexts().strstr33 : SharedTexts().strstr34);
}
