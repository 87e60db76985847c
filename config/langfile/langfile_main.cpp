// Writes the language file "kortuner.sil" from the built-in translation tables of
// every form, so that it can ship beside the program and be edited there.
#include <cstdio>
#include <exception>

#include "config/window/translation.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output file>\n", argv[0]);
    return 2;
  }
  try {
    for (const auto& [form, builder] : TTableRegistrar::All())
      TTranslationStore::Instance().Table(form, builder);
    TTranslationStore::Instance().SaveFile(argv[1]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
