#pragma once
// Settings file in the Windows INI text form:
//   [Section]
//   Key=Value
// The whole file is held in memory: the constructor loads it, reads and writes change the
// memory copy, UpdateFile writes the whole file back. Section and key names are compared
// without regard to letter case (Cyrillic included). Sections and keys keep their order;
// those never touched are written back unchanged; a new section goes to the end of the
// file, a new key to the end of its section.
//
// On disk the file is CP1251 with CR LF line ends; the API speaks UTF-8.
// Loading drops blank lines, lines beginning with ';' and lines before the first section,
// and trims blanks at both ends of every line, section name, key and value.
// Booleans are written as "1" and "0" and read as integers (non-zero is true); integers
// are written in decimal and read from decimal or from hexadecimal "$1F" / "0x1F" texts.
// A missing key, or a value that does not read as the type asked for, gives the default.
//
// Sections and keys are found through hash indexes of their case-folded names, so a
// lookup takes the same time whatever the file's size, and loading is linear.
//
// Not thread-safe: one object belongs to one thread at a time.
#include <cstddef>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

// A settings file that exists but cannot be read, or cannot be written.
class EIniFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class TIniFileAccess {
  Default,    // a new file gets the usual permissions (0666 less the umask)
  OwnerOnly,  // the file is written readable and writable by its owner only (0600):
              // for files that may hold passwords
};

class TIniFile {
 public:
  // An empty settings object with no file behind it (UpdateFile then needs SetFileName).
  TIniFile();
  // Loads FileName. A file that does not exist reads as empty and is created by the first
  // UpdateFile; a file that exists but cannot be read raises EIniFileError.
  explicit TIniFile(std::string FileName, TIniFileAccess Access = TIniFileAccess::Default);

  const std::string& FileName() const;
  void SetFileName(std::string FileName);
  TIniFileAccess Access() const;
  void SetAccess(TIniFileAccess Access);

  std::string ReadString(const std::string& Section, const std::string& Ident,
                         const std::string& Default) const;
  void WriteString(const std::string& Section, const std::string& Ident,
                   const std::string& Value);
  int ReadInteger(const std::string& Section, const std::string& Ident, int Default) const;
  void WriteInteger(const std::string& Section, const std::string& Ident, int Value);
  bool ReadBool(const std::string& Section, const std::string& Ident, bool Default) const;
  void WriteBool(const std::string& Section, const std::string& Ident, bool Value);
  // The count of a numbered list ("PhonesN" for "Phone1".."PhoneN"), kept within 0..Max,
  // Max being the most entries the list can hold: a damaged count never sends a reader
  // past the list. Missing or unreadable: 0.
  int ReadCount(const std::string& Section, const std::string& Ident, int Max) const;

  bool SectionExists(const std::string& Section) const;
  bool ValueExists(const std::string& Section, const std::string& Ident) const;
  // Key names of a section, in file order (empty for a missing section).
  std::vector<std::string> ReadSection(const std::string& Section) const;
  // Section names, in file order.
  std::vector<std::string> ReadSections() const;
  void EraseSection(const std::string& Section);
  void DeleteKey(const std::string& Section, const std::string& Ident);
  // Drops every section and key (the file is not touched until UpdateFile).
  void Clear();

  // Replaces the memory copy by the file's contents (missing file: empty).
  void Reload();
  // Writes the whole memory copy to FileName, replacing the old file only once the new
  // one is complete. Raises EIniFileError when the file cannot be written.
  void UpdateFile() const;

  // The text that UpdateFile writes (CP1251, CR LF) and its reverse; for streams.
  std::string SaveToText() const;
  void LoadFromText(const std::string& Cp1251Text);

 private:
  // Names and values are kept as CP1251 bytes, as on disk.
  struct TEntry {
    std::string Key;
    std::string Value;
    bool HasValue = true;  // false: a line without '=', kept as it stands
  };
  struct TSection {
    std::string Name;
    std::vector<TEntry> Entries;
    std::unordered_map<std::string, std::size_t> KeyIndex;  // folded key -> first entry
  };
  const TSection* FindSection(const std::string& Cp1251Name) const;
  TSection* FindSection(const std::string& Cp1251Name);
  TSection& AddSection(const std::string& Cp1251Name);
  static void AddEntry(TSection& Section, TEntry Entry);
  static void IndexKeys(TSection& Section);
  void IndexSections();
  const TEntry* FindEntry(const std::string& Section, const std::string& Ident) const;

  std::string FileName_;
  TIniFileAccess Access_ = TIniFileAccess::Default;
  std::vector<TSection> Sections_;
  std::unordered_map<std::string, std::size_t> SectionIndex_;  // folded name -> section
};
