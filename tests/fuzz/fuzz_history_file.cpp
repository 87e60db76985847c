// Kortrans's history text file loader on any file: the loader thread reads the
// file, checks its header and version and, with no database to store into,
// ends with its message. It always ends, in time and memory, and re-enables the
// window's controls.
#include <atomic>
#include <string>

#include "support.h"
#include "transfer/core/db_thread.h"
#include "transfer/core/my_db.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const std::string path = WriteScratchFile("history.txt", Data, Size);
  // Nothing listens on port 1 of the loopback: the connect fails at once.
  TMSOpt opt;
  opt.Host = "127.0.0.1";
  opt.Port = 1;
  TDBThread loader(opt);
  std::atomic<bool> menusBack{false}, disconnected{false};
  loader.Events.OnMenus = [&](bool on) { menusBack = on; };
  loader.Events.OnConnected = [&](bool on) { disconnected = !on; };
  loader.Events.OnMessage = [](const std::string& text) { FUZZ_CHECK(!text.empty()); };
  loader.SetFileName(path);
  loader.Start();
  loader.WaitFor();
  FUZZ_CHECK(loader.Finished() && menusBack && disconnected);
  return 0;
}
