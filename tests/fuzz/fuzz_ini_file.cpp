// The INI class on any file: load, read every key as every type, save, reload.
// What a load makes of a file survives a save and a reload unchanged, a value
// written is read back, before and after the file round trip, and a damaged or
// huge file reads in time.
#include <string>
#include <string_view>

#include "platform/codepage.h"
#include "platform/ini_file.h"
#include "support.h"

namespace {

// A name as the format can hold it: one line, no blanks or control characters
// at its ends, no "=" in a key, not read as a comment or a section line.
std::string NameFrom(std::string_view bytes, bool key) {
  std::string s;
  for (char c : bytes)
    if (c != '\r' && c != '\n' && !(key && c == '=') && c != ']') s += c;
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.erase(s.begin());
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.pop_back();
  if (key && (s.empty() || s[0] == ';' || s[0] == '[')) s.insert(s.begin(), 'k');
  return Cp1251ToUtf8(s);
}

void ReadEverything(const TIniFile& ini) {
  for (const std::string& section : ini.ReadSections()) {
    FUZZ_CHECK(ini.SectionExists(section));
    for (const std::string& key : ini.ReadSection(section)) {
      FUZZ_CHECK(ini.ValueExists(section, key));
      (void)ini.ReadString(section, key, "");
      const int n = ini.ReadInteger(section, key, 7);
      if (n != 7) FUZZ_CHECK(ini.ReadInteger(section, key, 8) == n);
      (void)ini.ReadBool(section, key, true);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  TFuzzInput in(Data, Size);
  const uint8_t split = in.Byte();
  const std::string_view rest = in.Rest();
  // The first few bytes name a section, a key and a value to write.
  const size_t a = std::min<size_t>(rest.size(), split & 7), b = std::min<size_t>(rest.size() - a, split >> 5);
  const std::string section = NameFrom(rest.substr(0, a), false);
  const std::string key = NameFrom(rest.substr(a, b), true);
  const std::string text(rest.substr(a + b));

  TIniFile ini;
  ini.LoadFromText(text);
  ReadEverything(ini);
  const std::string saved = ini.SaveToText();
  TIniFile again;
  again.LoadFromText(saved);
  FUZZ_CHECK(again.SaveToText() == saved);
  FUZZ_CHECK(again.ReadSections() == ini.ReadSections());

  // A value written reads back, and survives the file.
  const std::string value = NameFrom(text.substr(0, 40), false);
  ini.WriteString(section, key, value);
  FUZZ_CHECK(ini.ReadString(section, key, "\x01") == value);
  ini.WriteInteger(section + "I", key, static_cast<int>(Size) - 1000);
  FUZZ_CHECK(ini.ReadInteger(section + "I", key, 0) == static_cast<int>(Size) - 1000);

  const std::string path = ScratchFile("fuzz.ini");
  ini.SetFileName(path);
  ini.UpdateFile();
  TIniFile fromDisk(path);
  FUZZ_CHECK(fromDisk.SaveToText() == ini.SaveToText());
  FUZZ_CHECK(fromDisk.ReadString(section, key, "\x01") == value);
  fromDisk.EraseSection(section);
  FUZZ_CHECK(!fromDisk.ValueExists(section, key));
  fromDisk.Reload();
  FUZZ_CHECK(fromDisk.ReadString(section, key, "\x01") == value);
  fromDisk.DeleteKey(section, key);
  FUZZ_CHECK(!fromDisk.ValueExists(section, key));
  return 0;
}
