/*
 * Builds a non-modal message dialog with one centred OK button and a translated second deletion
 * question. The atomic FState, set from outside, decides what OK does. OKClick hands the matching
 * command to the host and resets the state to kPlain before hiding.
 */
#include "config/window/form_rdlg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "config/window/page_host.h"
#include "config/session/main_thread.h"
#include "config/window/translation.h"

namespace {

TTranslationTable RDlgTable() {
  TTranslationTable t("formRDlg");
  t.Caption("formRDlg", "Message", "Message");
  t.Caption("OK", "OK", "OK");
  t.Add("strmes1", "Вы уверены? Будут удалены все брелоки.", "Are you sure? All trinkets will be deleted.");
  return t;
}
const TTableRegistrar kRegistrar("formRDlg", &RDlgTable);

}  // namespace

TformRDlg::TformRDlg(QWidget* Parent, TPageHost* Host) : QDialog(Parent), FHost(Host) {
  setObjectName("formRDlg");
  setWindowTitle("Message");
  setModal(false);
  lbText = new QLabel(this);
  lbText->setObjectName("lbText");
  lbText->setAlignment(Qt::AlignCenter);
  lbText->setWordWrap(true);
  lbText->setMinimumWidth(280);
  OK = new QPushButton("OK", this);
  OK->setObjectName("OK");
  OK->setDefault(true);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lbText, 1);
  auto* buttons = new QHBoxLayout();
  buttons->addStretch(1);
  buttons->addWidget(OK);
  buttons->addStretch(1);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);  // a dialog border: the size follows the text
  connect(OK, &QPushButton::clicked, this, [this] { OKClick(); });

  siLang_formRDlg = new TFormTranslator(this, "formRDlg", &RDlgTable);
  siLang_formRDlg->setObjectName("siLang_formRDlg");
  siLang_formRDlg->Apply();
  connect(siLang_formRDlg, &TFormTranslator::ChangeLanguage, this, [this] { UpdateStrings(); });
  // Fills FMes1 now, so the second question is ready before any language change.
  UpdateStrings();
  FState.store(kPlain);
}

void TformRDlg::UpdateStrings() { FMes1 = siLang_formRDlg->Str("strmes1"); }

void TformRDlg::OKClick() {
  // Without a host or a running command loop even kPlain returns here, and the dialog stays open.
  if (!FHost || !FHost->CommandLoopRuns()) return;  // no panel: OK does nothing
  switch (FState.load()) {
    case kPlain:
      hide();
      break;
    // First OK of a deletion: the text is replaced and the state advanced, so only a second OK
    // sends the delete command.
    case kDeleteAsked:
      FState.store(kDeleteConfirmed);
      lbText->setText(FMes1);
      break;
    case kLearning:
      FHost->GiveCommand(kCmdEndFobLearning);
      FState.store(kPlain);
      hide();
      break;
    case kDeleteConfirmed:
      FHost->GiveCommand(kCmdDeleteFobs);
      FState.store(kPlain);
      hide();
      break;
    default:
      break;
  }
}
