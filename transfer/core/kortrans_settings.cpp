/*
 * Reads and writes the connection settings file in the program folder. Database texts fall back
 * from that file to the shipped defaults file and then to the built-in TMSOpt values. Every text
 * read is capped in length, and recently used lists are kept as a count plus numbered keys.
 * OpenKortransIni always gives an object bound to the settings path, so a later save lands there
 * even when the file could not be read.
 */
#include "transfer/core/kortrans_settings.h"

#include <algorithm>

#include "platform/program_folder.h"

namespace {
const char* const kSection = "connect";
constexpr size_t kMRUSize = 5;
// No setting needs a longer text (host names stop at 253 characters); what a
// damaged file holds beyond it is cut off, at a character's boundary.
constexpr size_t kMaxTextLength = 255;

// The cap counts bytes. Cutting starts at byte 255 and steps back over UTF-8 continuation bytes
// (10xxxxxx). For example, a two-byte character starting at byte 254 is dropped whole, leaving 254
// bytes.
std::string Capped(std::string text) {
  if (text.size() <= kMaxTextLength) return text;
  size_t end = kMaxTextLength;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  text.resize(end);
  return text;
}
}  // namespace

std::string KortransIniPath() { return ProgramFolder() + "Kortrans.ini"; }
std::string KortransDefaultsIniPath() { return ProgramFolder() + "Kortrans.default.ini"; }

TIniFile OpenKortransIni() {
  try {
    return TIniFile(KortransIniPath(), TIniFileAccess::OwnerOnly);
  } catch (const EIniFileError&) {
    // An unreadable file becomes an empty object with the same path and owner-only access, so
    // saving creates or replaces the file in place.
    TIniFile empty;
    empty.SetFileName(KortransIniPath());
    empty.SetAccess(TIniFileAccess::OwnerOnly);
    return empty;
  }
}

TMSOpt LoadDatabaseSettings(const TIniFile& ini, const TIniFile& defaults) {
  TMSOpt opt;
  // The shipped default is capped before it serves as the fallback, and the result is capped again
  // because the settings file may hold its own long value.
  auto text = [&](const char* key, const std::string& builtIn) {
    return Capped(ini.ReadString(kSection, key, Capped(defaults.ReadString(kSection, key, builtIn))));
  };
  opt.BaseName = text("ms_basename", opt.BaseName);
  opt.User = text("ms_user", opt.User);
  opt.Password = text("ms_password", opt.Password);
  opt.Charset = text("ms_charset", opt.Charset);
  opt.Host = text("ms_host", opt.Host);
  opt.Port = ini.ReadInteger(kSection, "ms_port", defaults.ReadInteger(kSection, "ms_port", opt.Port));
  return opt;
}

void SaveDatabaseSettings(TIniFile& ini, const TMSOpt& opt) {
  ini.WriteString(kSection, "ms_basename", opt.BaseName);
  ini.WriteString(kSection, "ms_user", opt.User);
  ini.WriteString(kSection, "ms_password", opt.Password);
  ini.WriteString(kSection, "ms_charset", opt.Charset);
  ini.WriteString(kSection, "ms_host", opt.Host);
  ini.WriteInteger(kSection, "ms_port", opt.Port);
}

std::vector<std::string> ReadMRUList(const TIniFile& ini, const std::string& prefix) {
  std::vector<std::string> items;
  // A list never holds more than kMRUSize items, whatever count the file gives.
  const int count = std::min(ini.ReadInteger(kSection, prefix + "Num", -1), static_cast<int>(kMRUSize));
  // A missing count reads as -1, so the loop runs zero times and the list is empty.
  for (int i = 0; i < count; ++i)
    items.push_back(Capped(ini.ReadString(kSection, prefix + "N" + std::to_string(i), "")));
  return items;
}

void WriteMRUList(TIniFile& ini, const std::string& prefix, const std::vector<std::string>& items) {
  // Keys left from an earlier, longer list stay in the file but are never read, since reading
  // stops at this count.
  ini.WriteInteger(kSection, prefix + "Num", static_cast<int>(items.size()));
  for (size_t i = 0; i < items.size(); ++i)
    ini.WriteString(kSection, prefix + "N" + std::to_string(i), items[i]);
}

void AddToMRU(std::vector<std::string>& items, const std::string& text) {
  if (text.empty()) return;
  for (const std::string& item : items)
    if (item == text) return;
  // A full list drops its last item before the new one goes first, so [a,b,c,d,e] plus f gives
  // [f,a,b,c,d].
  if (items.size() >= kMRUSize) items.resize(kMRUSize - 1);
  items.insert(items.begin(), text);
}

// This uses its own section name, which differs in case from kSection, and a missing key gives a
// single space.
std::string ReadComPort(const TIniFile& ini) { return Capped(ini.ReadString("Connect", "ComPort", " ")); }

void WriteComPort(TIniFile& ini, const std::string& port) { ini.WriteString("Connect", "ComPort", port); }
