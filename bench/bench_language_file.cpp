// Kortuner's start with a large language file beside the program: every form's
// texts, and enough identifiers no form has (an old or foreign translation) to
// make 40,000 lines. Each figure grows with the file's size alone when texts
// are found in constant time.
//
//   language_file_40k_start_ms: from the main window's creation until it is
//     shown (which loads the file and applies it to every form)
//   language_file_40k_load_ms: loading the file again and applying it, with
//     every form open
//   language_file_40k_bytes: the file's size
#include <QFile>
#include <chrono>
#include <cstdio>
#include <string>

#include "config/window/form_main.h"
#include "config/window/translation.h"
#include "kortuner_bench.h"
#include "platform/ini_file.h"
#include "platform/program_folder.h"

namespace {

double MsSince(std::chrono::steady_clock::time_point from) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - from).count();
}

size_t CountLines(const std::string& text) {
  size_t n = 0;
  for (char c : text) n += c == '\n';
  return n;
}

// Every form's built-in texts, then unknown identifiers spread over the forms'
// sections until the file has `lines` lines.
std::string MakeFile(size_t lines) {
  TTranslationStore& store = TTranslationStore::Instance();
  for (const auto& [form, builder] : TTableRegistrar::All()) store.Table(form, builder);
  const std::string base = ProgramFolder() + "builtin.sil";
  store.SaveFile(base);
  TIniFile ini(base);
  std::vector<std::string> sections = ini.ReadSections();
  size_t count = CountLines(ini.SaveToText());
  for (size_t n = 0; count < lines; ++n, ++count)
    ini.WriteString(sections[n % sections.size()], "Extra" + std::to_string(n) + ".Caption",
                    "Текст " + std::to_string(n));
  return ini.SaveToText();
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  TBenchFolder folder;

  const std::string text = MakeFile(40000);
  const std::string path = ProgramFolder() + kLanguageFileName;
  {
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::WriteOnly) || f.write(text.data(), static_cast<qint64>(text.size())) != qint64(text.size())) {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      return 1;
    }
  }

  auto t0 = std::chrono::steady_clock::now();
  TformMain window;
  window.Timer2->stop();
  window.show();
  QCoreApplication::processEvents();
  const double startMs = MsSince(t0);

  t0 = std::chrono::steady_clock::now();
  TLangDispatcher::Instance().LoadAllFromFile(path);
  const double loadMs = MsSince(t0);

  std::printf("language_file_40k_lines: %zu\n", CountLines(text));
  std::printf("language_file_40k_bytes: %zu\n", text.size());
  std::printf("language_file_40k_start_ms: %.1f\n", startMs);
  std::printf("language_file_40k_load_ms: %.1f\n", loadMs);
  return 0;
}
