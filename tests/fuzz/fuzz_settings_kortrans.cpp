// Kortrans.ini as the window reads it: the database settings over the shipped
// defaults, the three recently used lists and the COM port, from any file.
// A damaged file gives usable settings in time and memory; the lists the window
// writes back hold no more than it keeps.
#include <string>

#include "platform/ini_file.h"
#include "support.h"
#include "transfer/core/kortrans_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const std::string path = WriteScratchFile("Kortrans.ini", Data, Size);
  TIniFile ini(path, TIniFileAccess::OwnerOnly);
  TIniFile defaults;
  defaults.LoadFromText("[connect]\r\nms_password=default\r\nms_port=3055\r\n");

  const TMSOpt opt = LoadDatabaseSettings(ini, defaults);
  SaveDatabaseSettings(ini, opt);
  FUZZ_CHECK(LoadDatabaseSettings(ini, defaults).Port == opt.Port);

  for (const char* list : {"name", "server", "user"}) {
    std::vector<std::string> items = ReadMRUList(ini, list);
    AddToMRU(items, "Korvant");
    FUZZ_CHECK(!items.empty());
    WriteMRUList(ini, list, items);
    // What the dialog keeps reads back as it was written.
    FUZZ_CHECK(ReadMRUList(ini, list) == items);
  }
  const std::string port = ReadComPort(ini);
  WriteComPort(ini, port);
  ini.UpdateFile();
  return 0;
}
