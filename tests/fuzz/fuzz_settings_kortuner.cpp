// Kortuner's settings files as the program reads them: a settings import into
// every settings page (current.ini's page sections, the Keys and EnPhones
// sections, "nspoint") and the connection dialog's section [Connect], from any
// file. A damaged file loads in time; what the pages and the dialog then write
// is a fixed point: written, read into fresh windows and written again, the
// file comes out the same.
#include <memory>
#include <string>
#include <vector>

#include "config/window/dlg_connect.h"
#include "config/window/form_incl.h"
#include "config/window/page_registry.h"
#include "config/window/settings_files.h"
#include "platform/ini_file.h"
#include "support.h"

namespace {

struct TWindows {
  std::vector<std::unique_ptr<TformIncl>> pages;
  std::unique_ptr<TdlgConnect> dialog;

  TWindows() {
    for (const TPageInfo& info : PageTable()) pages.emplace_back(info.create(nullptr, nullptr));
    dialog = std::make_unique<TdlgConnect>(nullptr, [] {
      return std::vector<TPortEntry>{{"ttyUSB0", true}, {"ttyS0", false}};
    });
  }
  std::vector<TformIncl*> Pages() const {
    std::vector<TformIncl*> list;
    for (const auto& p : pages) list.push_back(p.get());
    return list;
  }
  // Reads the file as an import and as the connection dialog does.
  bool Load(const std::string& path) {
    const bool nsPoint = ImportSettings(path, Pages());
    TIniFile ini = OpenSettingsFile(path);
    dialog->UpdateCOMListBtnClick();
    dialog->LoadSettings(ini);
    return nsPoint;
  }
  // Writes the pages' and the dialog's keys into a new file; its text.
  std::string Save(const std::string& path, bool nsPoint) {
    std::remove(path.c_str());
    ExportSettings(path, Pages(), nsPoint);
    TIniFile ini = OpenSettingsFile(path);
    dialog->SaveSettings(ini);
    ini.UpdateFile();
    return ini.SaveToText();
  }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  EnsureOffscreenApplication();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const std::string path = WriteScratchFile("settings.ini", Data, Size);
  TWindows first;
  const bool nsPoint = first.Load(path);
  const std::string saved = first.Save(ScratchFile("export1.ini"), nsPoint);

  TWindows second;
  FUZZ_CHECK(second.Load(ScratchFile("export1.ini")) == nsPoint);
  FUZZ_CHECK(second.Save(ScratchFile("export2.ini"), nsPoint) == saved);
  return 0;
}
