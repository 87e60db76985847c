/*
 * Makes the process ignore SIGXFSZ, so oversized writes fail instead.
 */
#include "platform/program_process.h"

#include <signal.h>

void SetUpProgramProcess() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGXFSZ, &ignore, nullptr);
}
