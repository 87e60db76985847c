// Settings files of half a megabyte: loading one, reading every key back and
// adding keys to it. Each figure grows with the file's size alone when sections
// and keys are found in constant time.
#include <chrono>
#include <cstdio>
#include <string>

#include "platform/ini_file.h"

namespace {

double MsSince(std::chrono::steady_clock::time_point from) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - from).count();
}

// Sections of eight keys, as many as make about Bytes of text.
std::string MakeText(std::size_t bytes, int& sections) {
  std::string text;
  sections = 0;
  while (text.size() < bytes) {
    text += "[Section" + std::to_string(sections) + "]\r\n";
    for (int k = 0; k < 8; ++k)
      text += "Key" + std::to_string(k) + "=value " + std::to_string(sections * 8 + k) + "\r\n";
    ++sections;
  }
  return text;
}

}  // namespace

int main() {
  for (std::size_t kb : {130, 520}) {
    int sections = 0;
    const std::string text = MakeText(kb * 1024, sections);

    auto t0 = std::chrono::steady_clock::now();
    TIniFile ini;
    ini.LoadFromText(text);
    const double loadMs = MsSince(t0);

    t0 = std::chrono::steady_clock::now();
    long found = 0;
    for (int s = 0; s < sections; ++s)
      for (int k = 0; k < 8; ++k)
        found += ini.ValueExists("section" + std::to_string(s), "KEY" + std::to_string(k));
    const double readMs = MsSince(t0);

    t0 = std::chrono::steady_clock::now();
    for (int s = 0; s < sections; ++s) ini.WriteString("Section" + std::to_string(s), "Added", "1");
    const double writeMs = MsSince(t0);

    if (found != sections * 8L) {
      std::fprintf(stderr, "lookups found %ld of %ld keys\n", found, sections * 8L);
      return 1;
    }
    std::printf("ini_load_%zukb_ms: %.1f\n", kb, loadMs);
    std::printf("ini_read_every_key_%zukb_ms: %.1f\n", kb, readMs);
    std::printf("ini_add_key_per_section_%zukb_ms: %.1f\n", kb, writeMs);
  }
  return 0;
}
