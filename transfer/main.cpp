// Kortrans: moves a Korvant panel's event history into a MySQL database or a
// history text file, and loads such files into the database.
#include <QApplication>

#include "platform/program_process.h"
#include "transfer/window/form_main.h"

int main(int argc, char* argv[]) {
  SetUpProgramProcess();
  QApplication app(argc, argv);
  TformMain formMain;
  formMain.show();
  return app.exec();
}
