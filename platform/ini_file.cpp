/*
 * Keeps an INI settings file in memory as an ordered vector of sections, each holding an ordered
 * vector of entries, with hash indexes from case-folded names to vector positions. Reload reads
 * the file's bytes and LoadFromText parses them. Each public read or write converts its UTF-8
 * names to CP1251, folds them and looks them up through the indexes; values are converted back to
 * UTF-8 on the way out. The stored positions go stale when an element is erased, so EraseSection
 * and DeleteKey rebuild the indexes. UpdateFile serializes through SaveToText and writes a
 * temporary file that rename puts in place, or writes the file itself when that cannot be done.
 */
#include "platform/ini_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/codepage.h"

namespace {

// Upper- to lower-case in code page 1251 (Latin and Cyrillic letters).
unsigned char FoldByte(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c + 32);
  // Bytes 0xC0..0xDF are the CP1251 capitals whose lower-case forms lie 32 above, as in ASCII.
  if (c >= 0xC0 && c <= 0xDF) return static_cast<unsigned char>(c + 32);
  switch (c) {
    case 0x80: return 0x90;  // Ђ
    case 0x81: return 0x83;  // Ѓ
    case 0x8A: return 0x9A;  // Љ
    case 0x8C: return 0x9C;  // Њ
    case 0x8D: return 0x9D;  // Ќ
    case 0x8E: return 0x9E;  // Ћ
    case 0x8F: return 0x9F;  // Џ
    case 0xA1: return 0xA2;  // Ў
    case 0xA3: return 0xBC;  // Ј
    case 0xA5: return 0xB4;  // Ґ
    case 0xA8: return 0xB8;  // Ё
    case 0xAA: return 0xBA;  // Є
    case 0xAF: return 0xBF;  // Ї
    case 0xB2: return 0xB3;  // І
    case 0xBD: return 0xBE;  // Ѕ
    default: return c;
  }
}

// The name as the indexes hold it: every letter in lower case.
std::string Folded(const std::string& name) {
  std::string out(name);
  // Folding works byte by byte, which suffices because CP1251 has one byte per letter; names must
  // therefore be CP1251 before they are folded.
  for (char& c : out) c = static_cast<char>(FoldByte(static_cast<unsigned char>(c)));
  return out;
}

// Blanks and control characters at both ends go.
std::string Trim(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
  return std::string(s.substr(b, e - b));
}

// A decimal integer, or hexadecimal after "$", "0x" or "x", with an optional sign and
// surrounding blanks; it must fit 32 bits.
bool ParseInteger(const std::string& text, int& out) {
  const std::string s = Trim(text);
  std::size_t i = 0;
  bool negative = false;
  // The sign comes before any hex prefix, so "-$10" gives -16.
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  int base = 10;
  if (i < s.size() && s[i] == '$') {
    base = 16, ++i;
  } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    base = 16, i += 2;
  } else if (i < s.size() && (s[i] == 'x' || s[i] == 'X')) {
    base = 16, ++i;
  }
  // An empty text, or a sign or prefix with no digits after it, fails.
  if (i >= s.size()) return false;
  long long value = 0;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    if (digit < 0) return false;
    value = value * base + digit;
    // The check runs after every digit, so value never grows far past 0xFFFFFFFF and the long long
    // cannot overflow.
    if (value > 0xFFFFFFFFLL) return false;
  }
  // A negative hex text takes the decimal range check below instead, so "-$80000000" gives
  // INT32_MIN.
  if (base == 16 && !negative) {
    // Eight hex digits cover the whole 32-bit pattern ("$FFFFFFFF" is -1).
    out = static_cast<int>(static_cast<uint32_t>(value));
    return true;
  }
  if (negative) value = -value;
  // Example: decimal "4294967295" passes the digit loop but fails here.
  if (value < INT32_MIN || value > INT32_MAX) return false;
  out = static_cast<int>(value);
  return true;
}

std::string ErrnoText(int err) { return std::strerror(err); }

bool WriteAll(int fd, const std::string& data) {
  std::size_t done = 0;
  // A write may take only part of the data, so the loop resumes where it stopped and retries
  // EINTR. On failure, errno from the failing call is left for the caller.
  while (done < data.size()) {
    const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

TIniFile::TIniFile() = default;

TIniFile::TIniFile(std::string FileName, TIniFileAccess Access)
    : FileName_(std::move(FileName)), Access_(Access) {
  // Reload may throw, so constructing from a file that exists but cannot be read fails.
  Reload();
}

const std::string& TIniFile::FileName() const { return FileName_; }
void TIniFile::SetFileName(std::string FileName) { FileName_ = std::move(FileName); }
TIniFileAccess TIniFile::Access() const { return Access_; }
void TIniFile::SetAccess(TIniFileAccess Access) { Access_ = Access; }

const TIniFile::TSection* TIniFile::FindSection(const std::string& Cp1251Name) const {
  const auto it = SectionIndex_.find(Folded(Cp1251Name));
  // The pointer points into Sections_, so AddSection or EraseSection can invalidate it.
  return it == SectionIndex_.end() ? nullptr : &Sections_[it->second];
}

TIniFile::TSection* TIniFile::FindSection(const std::string& Cp1251Name) {
  const auto it = SectionIndex_.find(Folded(Cp1251Name));
  return it == SectionIndex_.end() ? nullptr : &Sections_[it->second];
}

TIniFile::TSection& TIniFile::AddSection(const std::string& Cp1251Name) {
  // The new section's position is the size before push_back. emplace keeps an existing folded
  // name, so callers must look the name up first.
  SectionIndex_.emplace(Folded(Cp1251Name), Sections_.size());
  Sections_.push_back(TSection{Cp1251Name, {}, {}});
  return Sections_.back();
}

void TIniFile::AddEntry(TSection& Section, TEntry Entry) {
  // A key that appears twice is found at its first place.
  if (Entry.HasValue) Section.KeyIndex.emplace(Folded(Entry.Key), Section.Entries.size());
  // A keyless line (HasValue false) is kept in order but never indexed, so no key lookup reaches
  // it.
  Section.Entries.push_back(std::move(Entry));
}

void TIniFile::IndexKeys(TSection& Section) {
  // The index is rebuilt from scratch after an erase because the stored positions have shifted.
  // emplace keeps the first of duplicate keys, as AddEntry does.
  Section.KeyIndex.clear();
  for (std::size_t i = 0; i < Section.Entries.size(); ++i)
    if (Section.Entries[i].HasValue) Section.KeyIndex.emplace(Folded(Section.Entries[i].Key), i);
}

void TIniFile::IndexSections() {
  SectionIndex_.clear();
  for (std::size_t i = 0; i < Sections_.size(); ++i) SectionIndex_.emplace(Folded(Sections_[i].Name), i);
}

const TIniFile::TEntry* TIniFile::FindEntry(const std::string& Section,
                                            const std::string& Ident) const {
  // Both names are converted to CP1251 first, because the indexes hold folded CP1251 bytes.
  const TSection* s = FindSection(Utf8ToCp1251(Section));
  if (s == nullptr) return nullptr;
  const auto it = s->KeyIndex.find(Folded(Utf8ToCp1251(Ident)));
  return it == s->KeyIndex.end() ? nullptr : &s->Entries[it->second];
}

std::string TIniFile::ReadString(const std::string& Section, const std::string& Ident,
                                 const std::string& Default) const {
  const TEntry* e = FindEntry(Section, Ident);
  // Default is returned as given, without any conversion.
  return e != nullptr ? Cp1251ToUtf8(e->Value) : Default;
}

void TIniFile::WriteString(const std::string& Section, const std::string& Ident,
                           const std::string& Value) {
  const std::string name = Utf8ToCp1251(Section);
  const std::string key = Utf8ToCp1251(Ident);
  TSection* s = FindSection(name);
  if (s == nullptr) s = &AddSection(name);
  const auto it = s->KeyIndex.find(Folded(key));
  // Of two equal keys, only the first, which is the one the index holds, is changed.
  if (it != s->KeyIndex.end())
    s->Entries[it->second].Value = Utf8ToCp1251(Value);
  else
    AddEntry(*s, TEntry{key, Utf8ToCp1251(Value), true});
}

int TIniFile::ReadInteger(const std::string& Section, const std::string& Ident,
                          int Default) const {
  const TEntry* e = FindEntry(Section, Ident);
  int value = 0;
  // Example: a value "abc" or "" gives Default, just as a missing key does.
  if (e == nullptr || !ParseInteger(e->Value, value)) return Default;
  return value;
}

int TIniFile::ReadCount(const std::string& Section, const std::string& Ident, int Max) const {
  const int count = ReadInteger(Section, Ident, 0);
  // Example with Max 10: "25" gives 10 and "-3" gives 0.
  return count < 0 ? 0 : (count > Max ? Max : count);
}

void TIniFile::WriteInteger(const std::string& Section, const std::string& Ident, int Value) {
  WriteString(Section, Ident, std::to_string(Value));
}

bool TIniFile::ReadBool(const std::string& Section, const std::string& Ident,
                        bool Default) const {
  // Any non-zero integer is true, so "2" reads as true; "yes" does not parse and gives Default.
  return ReadInteger(Section, Ident, Default ? 1 : 0) != 0;
}

void TIniFile::WriteBool(const std::string& Section, const std::string& Ident, bool Value) {
  WriteString(Section, Ident, Value ? "1" : "0");
}

bool TIniFile::SectionExists(const std::string& Section) const {
  return FindSection(Utf8ToCp1251(Section)) != nullptr;
}

bool TIniFile::ValueExists(const std::string& Section, const std::string& Ident) const {
  return FindEntry(Section, Ident) != nullptr;
}

std::vector<std::string> TIniFile::ReadSection(const std::string& Section) const {
  std::vector<std::string> keys;
  if (const TSection* s = FindSection(Utf8ToCp1251(Section)))
    for (const auto& e : s->Entries)
      if (e.HasValue) keys.push_back(Cp1251ToUtf8(e.Key));
  return keys;
}

std::vector<std::string> TIniFile::ReadSections() const {
  std::vector<std::string> names;
  names.reserve(Sections_.size());
  for (const auto& s : Sections_) names.push_back(Cp1251ToUtf8(s.Name));
  return names;
}

void TIniFile::EraseSection(const std::string& Section) {
  const auto it = SectionIndex_.find(Folded(Utf8ToCp1251(Section)));
  if (it == SectionIndex_.end()) return;
  // Erasing shifts later sections down, so the index is rebuilt.
  Sections_.erase(Sections_.begin() + static_cast<std::ptrdiff_t>(it->second));
  IndexSections();
}

void TIniFile::DeleteKey(const std::string& Section, const std::string& Ident) {
  TSection* s = FindSection(Utf8ToCp1251(Section));
  if (s == nullptr) return;
  const std::string key = Folded(Utf8ToCp1251(Ident));
  // Every entry with that key is removed, duplicates included, not only the indexed first one.
  std::erase_if(s->Entries, [&](const TEntry& e) { return e.HasValue && Folded(e.Key) == key; });
  IndexKeys(*s);
}

void TIniFile::Clear() {
  Sections_.clear();
  SectionIndex_.clear();
}

void TIniFile::LoadFromText(const std::string& Cp1251Text) {
  Clear();
  TSection* current = nullptr;
  std::size_t pos = 0;
  // The <= lets a last line without a line end be read. When the text ends in '\n', the final pass
  // sees an empty line and skips it.
  while (pos <= Cp1251Text.size()) {
    std::size_t end = Cp1251Text.find('\n', pos);
    if (end == std::string::npos) end = Cp1251Text.size();
    const std::string line = Trim(std::string_view(Cp1251Text).substr(pos, end - pos));
    pos = end + 1;
    if (line.empty() || line[0] == ';') continue;
    // Example: "[]" gives a section with an empty name.
    if (line.front() == '[' && line.back() == ']' && line.size() >= 2) {
      const std::string name = Trim(std::string_view(line).substr(1, line.size() - 2));
      // A section that appears twice is one section.
      current = FindSection(name);
      if (current == nullptr) current = &AddSection(name);
      continue;
    }
    if (current == nullptr) continue;  // nothing belongs before the first section
    // The first '=' splits the line, so a value may itself contain '='.
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos) {
      // A line without '=' is kept whole, so SaveToText writes it back as it stands.
      AddEntry(*current, TEntry{line, std::string(), false});
    } else {
      AddEntry(*current, TEntry{Trim(std::string_view(line).substr(0, eq)),
                                Trim(std::string_view(line).substr(eq + 1)), true});
    }
  }
}

std::string TIniFile::SaveToText() const {
  std::string out;
  for (const auto& s : Sections_) {
    out += '[';
    out += s.Name;
    // A blank line follows each section, and LoadFromText drops it again.
    out += "]\r\n";
    for (const auto& e : s.Entries) {
      out += e.Key;
      if (e.HasValue) {
        out += '=';
        out += e.Value;
      }
      out += "\r\n";
    }
    out += "\r\n";
  }
  return out;
}

void TIniFile::Reload() {
  // Clearing first means a missing file or an empty name leaves an empty object rather than the
  // old contents.
  Clear();
  if (FileName_.empty()) return;
  const int fd = ::open(FileName_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // Only a missing file passes silently; any other failure to open raises.
    if (errno == ENOENT) return;
    throw EIniFileError("Cannot open file \"" + FileName_ + "\". " + ErrnoText(errno));
  }
  std::string text;
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      // errno is saved before close, which may change it.
      const int err = errno;
      ::close(fd);
      throw EIniFileError("Cannot read file \"" + FileName_ + "\". " + ErrnoText(err));
    }
    if (n == 0) break;
    text.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  LoadFromText(text);
}

void TIniFile::UpdateFile() const {
  if (FileName_.empty()) throw EIniFileError("Settings file has no name");
  const std::string text = SaveToText();
  const bool ownerOnly = Access_ == TIniFileAccess::OwnerOnly;

  struct stat old {};
  // lstat is used rather than stat, so a symbolic link is seen as a link itself.
  const bool exists = ::lstat(FileName_.c_str(), &old) == 0;
  const bool isLink = exists && S_ISLNK(old.st_mode);

  // Write a complete new file beside the old one and then put it in its place, so a
  // failure half-way never leaves a truncated settings file behind.
  if (!isLink) {
    // A link skips this path, because rename would put a regular file in place of the link; the
    // link is written through below instead. The process id and counter make each temporary name
    // distinct, and O_EXCL with up to 8 attempts steps past a name already taken.
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 8; ++attempt) {
      const std::string tmp = FileName_ + ".~" + std::to_string(::getpid()) + "_" +
                              std::to_string(counter.fetch_add(1));
      const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                            ownerOnly ? 0600 : 0666);
      if (fd < 0) {
        if (errno == EEXIST) continue;
        break;  // e.g. the folder is not writable: try the file itself below
      }
      bool ok = true;
      // OwnerOnly forces 0600 whatever the umask; otherwise an existing file's permission bits are
      // carried over to the replacement.
      if (ownerOnly) ok = ::fchmod(fd, 0600) == 0;
      else if (exists) ok = ::fchmod(fd, old.st_mode & 07777) == 0;
      // fsync comes before rename, so the new contents are on disk before the name points at them.
      ok = ok && WriteAll(fd, text) && ::fsync(fd) == 0;
      const int err = errno;
      ok = (::close(fd) == 0) && ok;
      if (ok && ::rename(tmp.c_str(), FileName_.c_str()) == 0) return;
      // When every step succeeded, only rename failed and errno holds its error; otherwise err
      // holds the error of the step that failed.
      const int failure = ok ? errno : err;
      ::unlink(tmp.c_str());
      throw EIniFileError("Cannot write file \"" + FileName_ + "\". " + ErrnoText(failure));
    }
  }

  // Reached for a link, when the folder refuses new files, or after 8 names already taken. This
  // path truncates the file and writes it in place, without fsync.
  const int fd = ::open(FileName_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC,
                        ownerOnly ? 0600 : 0666);
  if (fd < 0)
    throw EIniFileError("Cannot create file \"" + FileName_ + "\". " + ErrnoText(errno));
  bool ok = !ownerOnly || ::fchmod(fd, 0600) == 0;
  ok = ok && WriteAll(fd, text);
  const int err = errno;
  ok = (::close(fd) == 0) && ok;
  if (!ok) throw EIniFileError("Cannot write file \"" + FileName_ + "\". " + ErrnoText(err));
}
