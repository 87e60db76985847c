// Settings file: format on disk, lookups, order and preservation, file handling.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/codepage.h"
#include "platform/ini_file.h"

namespace fs = std::filesystem;

namespace {

// Each test gets its own folder under the temp directory, named by process id and test name, so
// concurrent runs and other tests never share a file.
class IniFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("kor_ini_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears anything left by an earlier run with the same process id and test name.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    path_ = (dir_ / "current.ini").string();
  }
  void TearDown() override {
    std::error_code ec;
    // Owner rights are restored before removal so a folder left with fewer rights can still be
    // emptied; the error_code overloads keep TearDown from throwing.
    fs::permissions(dir_, fs::perms::owner_all, ec);
    fs::remove_all(dir_, ec);
  }
  void WriteRaw(const std::string& bytes) {
    // Binary mode writes the bytes exactly, with no line-end translation, so tests control CR and
    // LF themselves.
    std::ofstream(path_, std::ios::binary) << bytes;
  }
  std::string ReadRaw() {
    std::ifstream in(path_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  unsigned Mode() {
    struct stat st {};
    ::stat(path_.c_str(), &st);
    // The 0777 mask drops the file-type bits and keeps only the permissions. The result of stat is
    // not checked; a failed call leaves the zeroed struct, which reads as 0.
    return st.st_mode & 0777;
  }
  fs::path dir_;
  std::string path_;
};

TEST_F(IniFileTest, CyrillicRoundTripIsCp1251WithCrLf) {
  {
    TIniFile ini(path_);
    ini.WriteString("Раздел", "Ключ", "Ошибка при подключении!");
    ini.WriteInteger("formMain", "Language", 2);
    ini.WriteBool("formMain", "RTS", true);
    ini.UpdateFile();
  }
  // The expected text is written in UTF-8 and converted, so the comparison is with CP1251 bytes on
  // disk. The file uses CRLF line ends, puts a blank line after each section and writes true as 1.
  const std::string expected = Utf8ToCp1251(
      "[Раздел]\r\nКлюч=Ошибка при подключении!\r\n\r\n"
      "[formMain]\r\nLanguage=2\r\nRTS=1\r\n\r\n");
  EXPECT_EQ(ReadRaw(), expected);
  TIniFile ini(path_);
  // The reads use other letter cases than the writes, including lower-case Cyrillic.
  EXPECT_EQ(ini.ReadString("раздел", "КЛЮЧ", ""), "Ошибка при подключении!");
  EXPECT_EQ(ini.ReadInteger("FORMMAIN", "language", 1), 2);
  EXPECT_TRUE(ini.ReadBool("formmain", "rts", false));
}

TEST_F(IniFileTest, NamesMatchWithoutRegardToCase) {
  WriteRaw(Utf8ToCp1251("[FormHistory]\r\nShowReadPoint=1\r\n[ЁЛКА]\r\nКлюЧ=ё\r\n"));
  TIniFile ini(path_);
  EXPECT_TRUE(ini.SectionExists("formHistory"));
  EXPECT_TRUE(ini.SectionExists("FORMHISTORY"));
  EXPECT_EQ(ini.ReadString("formhistory", "showreadpoint", "0"), "1");
  // Case-insensitive matching covers Cyrillic too: "ёлка" finds "ЁЛКА" and "ключ" finds "КлюЧ".
  EXPECT_EQ(ini.ReadString("ёлка", "ключ", ""), "ё");
  // Writing under another spelling changes the existing key, keeping its spelling.
  ini.WriteString("FORMhistory", "SHOWREADPOINT", "0");
  EXPECT_EQ(ini.ReadSection("formHistory"), std::vector<std::string>{"ShowReadPoint"});
  EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"FormHistory", "ЁЛКА"}));
}

TEST_F(IniFileTest, UntouchedContentKeepsItsPlaceAndNewContentGoesLast) {
  WriteRaw(
      "; written by hand\r\n"
      "stray=before any section\r\n"
      "[Connect]\r\n"
      "  ComPort = /dev/ttyUSB0 \r\n"
      "\r\n"
      "PhonesN=1\r\n"
      "Phone1=+79001234567\r\n"
      "a line without equals\r\n"
      "[Unknown]\r\n"
      "Foo=bar\n"  // LF alone is read too
      "[Keys]\r\n"
      "KeysN=0\r\n");
  TIniFile ini(path_);
  // The default " " differs from the expected value, so a match proves the key was found. The
  // blanks around both key and value were dropped.
  EXPECT_EQ(ini.ReadString("Connect", "ComPort", " "), "/dev/ttyUSB0");  // blanks trimmed
  EXPECT_FALSE(ini.ValueExists("Connect", "a line without equals"));
  ini.WriteInteger("Connect", "PhonesN", 2);
  ini.WriteString("Connect", "Phone2", "112");
  ini.WriteString("EnPhones", "EnPhone1", "");
  ini.UpdateFile();
  // The rewritten file drops the comment, the key before any section and the blank line inside
  // [Connect]. It keeps the line without '=' in place, appends Phone2 at the section's end, turns
  // the LF into CRLF and adds [EnPhones] after every existing section.
  EXPECT_EQ(ReadRaw(),
            "[Connect]\r\n"
            "ComPort=/dev/ttyUSB0\r\n"
            "PhonesN=2\r\n"
            "Phone1=+79001234567\r\n"
            "a line without equals\r\n"
            "Phone2=112\r\n"
            "\r\n"
            "[Unknown]\r\n"
            "Foo=bar\r\n"
            "\r\n"
            "[Keys]\r\n"
            "KeysN=0\r\n"
            "\r\n"
            "[EnPhones]\r\n"
            "EnPhone1=\r\n"
            "\r\n");
}

// "[a]" joins the earlier "[A]" and keeps the first spelling. In it, x=1 comes before X=4, so the
// first entry is the one read.
TEST_F(IniFileTest, RepeatedSectionIsOneSectionAndFirstKeyWins) {
  WriteRaw("[A]\r\nx=1\r\n[B]\r\ny=2\r\n[a]\r\nz=3\r\nX=4\r\n");
  TIniFile ini(path_);
  EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(ini.ReadString("A", "z", ""), "3");
  EXPECT_EQ(ini.ReadInteger("A", "x", 0), 1);
  ini.DeleteKey("a", "X");  // every entry of that key goes
  EXPECT_FALSE(ini.ValueExists("A", "x"));
}

TEST_F(IniFileTest, TypedReadsFallBackToTheDefault) {
  struct Case {
    const char* text;
    int integer;   // ReadInteger with default -7
    bool boolean;  // ReadBool with default true
  } cases[] = {
      {"12", 12, true},          {"0", 0, false},          {"-5", -5, true},
      {"$1F", 31, true},         {"0x10", 16, true},       {"$FFFFFFFF", -1, true},
      {"2147483647", 2147483647, true}, {"2147483648", -7, true},
      {"abc", -7, true},         {"", -7, true},           {"1.5", -7, true},
      {"true", -7, true},        {"12a", -7, true},
  };
  // With no path the file lives only in memory, so nothing touches the disk.
  TIniFile ini;
  for (const auto& c : cases) {
    ini.WriteString("S", "k", c.text);
    EXPECT_EQ(ini.ReadInteger("S", "k", -7), c.integer) << '"' << c.text << '"';
    EXPECT_EQ(ini.ReadBool("S", "k", true), c.boolean) << '"' << c.text << '"';
  }
  EXPECT_FALSE(ini.ReadBool("S", "missing", false));
  EXPECT_EQ(ini.ReadString("Missing", "k", "dflt"), "dflt");
}

TEST_F(IniFileTest, EraseSectionAndDeleteKey) {
  TIniFile ini(path_);
  ini.WriteString("A", "1", "a");
  ini.WriteString("A", "2", "b");
  ini.WriteString("B", "1", "c");
  ini.DeleteKey("A", "1");
  ini.EraseSection("b");
  EXPECT_EQ(ini.ReadSection("A"), std::vector<std::string>{"2"});
  EXPECT_FALSE(ini.SectionExists("B"));
  EXPECT_TRUE(ini.ReadSection("B").empty());
}

// Lookups go through indexes of the names; every change keeps them right.
TEST_F(IniFileTest, LookupsFollowEveryChange) {
  TIniFile ini;
  // Section C holds two entries, k=3 and K=4, which the later steps tell apart.
  ini.LoadFromText("[A]\r\nk=1\r\n[B]\r\nk=2\r\n[C]\r\nk=3\r\nK=4\r\n");
  ini.EraseSection("b");
  // After B is erased, lookups in C must still find its first entry, "3", not the second.
  EXPECT_EQ(ini.ReadString("c", "K", ""), "3");
  EXPECT_EQ(ini.ReadString("A", "k", ""), "1");
  ini.WriteString("B", "k", "new");
  // A section created again after being erased goes to the end.
  EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"A", "C", "B"}));
  EXPECT_EQ(ini.ReadString("b", "K", ""), "new");
  ini.WriteString("C", "k", "5");  // the first of the two entries
  EXPECT_EQ(ini.ReadString("C", "k", ""), "5");
  // Both entries of C's key go, so the write below leaves exactly one.
  ini.DeleteKey("C", "k");
  ini.WriteString("C", "k", "6");
  EXPECT_EQ(ini.ReadSection("C"), std::vector<std::string>{"k"});
  EXPECT_EQ(ini.ReadString("C", "k", ""), "6");
  ini.Clear();
  EXPECT_FALSE(ini.SectionExists("A"));
  // After Clear, new content and case-insensitive lookups work as on a fresh file.
  ini.WriteString("a", "x", "y");
  EXPECT_EQ(ini.ReadString("A", "X", ""), "y");
}

// A count read from a file never reaches past the list it counts.
TEST_F(IniFileTest, CountsStayWithinTheirList) {
  const struct {
    const char* text;
    // ReadCount clamps to the range 0 to Max. Values above Max give Max, negatives give 0, and
    // text that is not a number or a missing key gives 0.
    int count;  // ReadCount with Max 10
  } cases[] = {{"3", 3}, {"10", 10}, {"11", 10}, {"2147483647", 10}, {"-1", 0},
               {"-2147483648", 0}, {"abc", 0}, {"", 0}};
  TIniFile ini;
  for (const auto& c : cases) {
    ini.WriteString("Connect", "PhonesN", c.text);
    EXPECT_EQ(ini.ReadCount("Connect", "PhonesN", 10), c.count) << '"' << c.text << '"';
  }
  EXPECT_EQ(ini.ReadCount("Connect", "Missing", 10), 0);
}

TEST_F(IniFileTest, MissingFileReadsEmptyAndFirstUpdateCreatesIt) {
  TIniFile ini(path_);
  EXPECT_TRUE(ini.ReadSections().empty());
  // Reading a missing file neither fails nor creates it; only UpdateFile writes.
  EXPECT_FALSE(fs::exists(path_));
  ini.WriteString("formMain", "Language", "1");
  ini.UpdateFile();
  EXPECT_TRUE(fs::exists(path_));
  // Nothing but the file itself is left in the folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

TEST_F(IniFileTest, FilesThatCannotBeReadOrWrittenRaise) {
  // With a folder at the file's path, loading cannot read it and throws. Writing into a folder
  // that does not exist also throws rather than creating the path.
  fs::create_directories(path_);  // a folder where the file should be
  EXPECT_THROW(TIniFile ini(path_), EIniFileError);
  TIniFile elsewhere((dir_ / "no" / "such" / "folder.ini").string());
  elsewhere.WriteString("A", "b", "c");
  EXPECT_THROW(elsewhere.UpdateFile(), EIniFileError);
}

TEST_F(IniFileTest, OwnerOnlyFileIsReadableByItsOwnerAlone) {
  // A zero umask lets the checked mode come from the code alone; the old mask is restored at the
  // end.
  const mode_t old = ::umask(0);
  {
    TIniFile ini(path_, TIniFileAccess::OwnerOnly);
    ini.WriteString("connect", "ms_password", "secret");
    ini.UpdateFile();
  }
  EXPECT_EQ(Mode(), 0600u);
  // An existing file that others could read is tightened on the next write.
  fs::permissions(path_, fs::perms(0644));
  {
    TIniFile ini(path_, TIniFileAccess::OwnerOnly);
    ini.UpdateFile();
  }
  EXPECT_EQ(Mode(), 0600u);
  // Without the option an existing file keeps its permissions.
  fs::permissions(path_, fs::perms(0640));
  {
    // Without OwnerOnly, a rewrite keeps the existing mode 0640 unchanged.
    TIniFile ini(path_);
    ini.UpdateFile();
  }
  EXPECT_EQ(Mode(), 0640u);
  ::umask(old);
}

}  // namespace
