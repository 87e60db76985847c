// The language file kortuner.sil on any contents: its texts laid over every
// form's built-in table, then written out and read into fresh tables, which
// then hold the same texts.
#include <string>

#include <QString>

#include "config/window/translation.h"
#include "support.h"

namespace {

// Every form's built-in table, in a store of its own (the program's store is
// not touched, so no input leaves anything behind for the next).
void Register(TTranslationStore& store) {
  for (const auto& [name, builder] : TTableRegistrar::All()) store.Table(name, builder);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const std::string path = WriteScratchFile("kortuner.sil", Data, Size);
  TTranslationStore loaded;
  Register(loaded);
  loaded.LoadFile(path);

  const std::string written = ScratchFile("written.sil");
  loaded.SaveFile(written);
  TTranslationStore again;
  Register(again);
  again.LoadFile(written);
  for (const QString& form : loaded.FormNames()) {
    const TTranslationTable* a = loaded.Find(form);
    const TTranslationTable* b = again.Find(form);
    FUZZ_CHECK(a && b);
    for (const auto& e : a->Entries())
      for (int lang = 0; lang < 2; ++lang) FUZZ_CHECK(b->Text(e.Id, lang) == e.Text[lang]);
  }
  return 0;
}
