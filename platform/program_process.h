#pragma once
// What both programs set up for their own process, first thing in main().
//
// A write past the file-size limit (ulimit -f) fails with EFBIG like a write
// onto a full disk, instead of ending the program by SIGXFSZ: the history file
// writer then keeps its whole lines and reports the failure, the panel session
// is ended properly, and the settings are still saved at close.
void SetUpProgramProcess();
