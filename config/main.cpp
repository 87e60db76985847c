// Kortuner, the configuration program of the Korvant panels.
#include <QApplication>

#include "config/window/form_main.h"
#include "platform/program_process.h"

int main(int argc, char* argv[]) {
  SetUpProgramProcess();
  QApplication app(argc, argv);
  QApplication::setApplicationName("Kortuner");
  TformMain window;  // creates the dialogs that live for the whole run
  window.show();
  return app.exec();
}
