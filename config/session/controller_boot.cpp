// TController's boot-loader senders: the panel's own command set sends them,
// one try each, with the time-out of the exchange they serve.
#include <QCoreApplication>

#include "config/session/controller.h"
#include "config/session/ui_sync.h"
#include "link/dev_korvant.h"

namespace {

// On the window's thread the window keeps drawing between exchanges.
void LetWindowRun() {
  if (QCoreApplication::instance() && UiSync::OnUiThread()) QCoreApplication::processEvents();
}

}  // namespace

bool TController::SendBootCommand(const std::string& word, std::string& reply, bool logIt) {
  LetWindowRun();
  return FDevice->SendCommandShort(word, reply, logIt);
}

bool TController::SendBootLongCommand(const std::string& word, std::string& reply, bool logIt) {
  LetWindowRun();
  return FDevice->SendCommandLong(word, reply, logIt);
}

bool TController::SendBootBlock(const std::string& word, std::string& reply, bool logIt) {
  LetWindowRun();
  return FDevice->SendCommandMedium(word, reply, logIt);
}

TBootLink TController::BootLink() {
  TBootLink link;
  link.command = [this](const std::string& w, std::string& r, bool log) { return SendBootCommand(w, r, log); };
  link.longCommand = [this](const std::string& w, std::string& r, bool log) {
    return SendBootLongCommand(w, r, log);
  };
  link.block = [this](const std::string& w, std::string& r, bool log) { return SendBootBlock(w, r, log); };
  return link;
}
