// TController: the Flags page's reset and the Keys page's presented key, on
// the command loop.
#include <QLabel>
#include <QLineEdit>

#include "config/controller.h"
#include "config/form_dkeys.h"
#include "config/form_flags.h"
#include "config/out_array.h"
#include "config/page_controls.h"
#include "config/session_window.h"
#include "config/ui_sync.h"
#include "link/dev_korvant.h"

void TController::ResetFlags() {
  const bool ok = FDevice->ResetMFlag();
  TformFlags* page = FWindow->FlagsPage();
  if (!page) return;
  if (ok)
    for (size_t k = 0; k < 8; ++k) {
      FOutArray->AddControlText(page->shs[k], "clWhite");
      FOutArray->AddControlText(page->shv[k], "clWhite");
    }
  HighlightField(page->lbbtnRST, ok);
}

void TController::ReadPresentedKey() {
  std::string code;
  if (!FDevice->ReadKeySafe(code)) return;
  const QString text = QString::fromStdString(code);
  UiSync::Call([&] {
    // Queued on the window's thread while the dialog is known to be open; the
    // queue skips it should the dialog close before it is applied.
    if (TformDKeys* dialog = FWindow->PresentedKeyDialog()) FOutArray->AddControlText(dialog->etKey, text);
  });
}
