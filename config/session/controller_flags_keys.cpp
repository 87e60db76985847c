// TController: the Flags page's reset and the Keys page's presented key, on
// the command loop.
#include "config/session/controller.h"
#include "config/session/session_window.h"
#include "config/session/ui_sync.h"
#include "link/dev_korvant.h"

namespace {

const QString kFlagsPage = QStringLiteral("formFlags");
const QString kKeyDialog = QStringLiteral("formDKeys");

}  // namespace

void TController::ResetFlags() {
  const bool ok = FDevice->ResetMFlag();
  if (!FWindow->HasPage(kFlagsPage)) return;
  if (ok)
    // The eight inputs' circles, triggered (shs) and restored (shv).
    for (int k = 1; k <= 8; ++k) {
      FWindow->PostControlText({kFlagsPage, QStringLiteral("shs%1").arg(k)}, "clWhite");
      FWindow->PostControlText({kFlagsPage, QStringLiteral("shv%1").arg(k)}, "clWhite");
    }
  HighlightField(TControlAddress{kFlagsPage, "lbbtnRST"}, ok);
}

void TController::ReadPresentedKey() {
  std::string code;
  if (!FDevice->ReadKeySafe(code)) return;
  const QString text = QString::fromStdString(code);
  UiSync::Call([&] {
    // Queued on the window's thread while the dialog is known to be open; the
    // queue skips it should the dialog close before it is applied.
    if (FWindow->HasPage(kKeyDialog)) FWindow->PostControlText({kKeyDialog, "etKey"}, text);
  });
}
