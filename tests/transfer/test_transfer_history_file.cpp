// The history text file as written by a file transfer: header, then pages.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "platform/program_process.h"
#include "transfer/core/history_file_writer.h"

namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class HistoryFile : public ::testing::Test {
 protected:
  std::string path_ = ::testing::TempDir() + "kortrans_history_" + std::to_string(getpid()) + ".txt";
  void TearDown() override { unlink(path_.c_str()); }
};

TEST_F(HistoryFile, HeaderThenRecordLinesInCp1251WithCrLf) {
  const std::string rec = "238052B991FDEE71024C54018E8E000111700123045630393B03FC";
  ASSERT_TRUE(SaveListToFile({"VER>07.502.146", "ID>50", "PSWD>пароль'1", "PGPS>$GPRMC,1,A", "RID>2"},
                             path_));
  ASSERT_TRUE(AppendPairsToFile({{"0000", rec}, {"0001", std::string(54, 'F')}}, path_));
  ASSERT_TRUE(AppendPairsToFile({}, path_));
  const std::string expected = "VER>07.502.146\r\nID>50\r\nPSWD>\xEF\xE0\xF0\xEE\xEB\xFC'1\r\n"
                               "PGPS>$GPRMC,1,A\r\nRID>2\r\n0000>" + rec + "\r\n0001>" +
                               std::string(54, 'F') + "\r\n";
  EXPECT_EQ(ReadAll(path_), expected);
  // The header holds the password: nobody but the owner reads the file.
  struct stat st {};
  ASSERT_EQ(stat(path_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // A new header empties an earlier file.
  ASSERT_TRUE(SaveListToFile({"VER>07.503.070"}, path_));
  EXPECT_EQ(ReadAll(path_), "VER>07.503.070\r\n");
}

TEST_F(HistoryFile, AppendCreatesAMissingFile) {
  ASSERT_TRUE(AppendPairsToFile({{"0005", "AB"}}, path_));
  EXPECT_EQ(ReadAll(path_), "0005>AB\r\n");
}

// The mode each writer gives a new file, seen the moment open(2) made it, with
// nothing of the mode masked by the umask.
mode_t modeAtOpen = 0;
void KeepModeAtOpen(int fd) {
  struct stat st {};
  if (fstat(fd, &st) == 0) modeAtOpen = st.st_mode & 0777;
}

TEST_F(HistoryFile, NobodyButTheOwnerCanReadTheFileAtAnyMoment) {
  const mode_t umaskBefore = umask(0);
  SetHistoryFileOpenedHook(KeepModeAtOpen);
  const std::pair<const char*, std::function<bool()>> writers[] = {
      {"header into a new file", [&] { return SaveListToFile({"VER>1", "PSWD>12345678"}, path_); }},
      {"page into a new file", [&] { return AppendPairsToFile({{"0000", "AB"}}, path_); }},
  };
  for (const auto& [what, write] : writers) {
    SCOPED_TRACE(what);
    unlink(path_.c_str());
    modeAtOpen = 0;
    EXPECT_TRUE(write());
    EXPECT_EQ(modeAtOpen, 0600u);
  }
  SetHistoryFileOpenedHook(nullptr);
  umask(umaskBefore);
  // A header over an older file readable by all makes it owner-only.
  ASSERT_EQ(chmod(path_.c_str(), 0644), 0);
  EXPECT_TRUE(SaveListToFile({"VER>1", "PSWD>12345678"}, path_));
  struct stat st {};
  ASSERT_EQ(stat(path_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// A write that fails part-way (here: the file may not grow past a size limit,
// as on a full disk) leaves the file ending at its last whole line. Each case
// runs in a child process of its own, set up as the programs set up theirs,
// which alone has the limit.
TEST_F(HistoryFile, AFailedWriteLeavesOnlyWholeLines) {
  const std::string header = "VER>07.502.146\r\nID>50\r\nPSWD>12345678\r\nPGPS>$GP\r\nRID>3\r\n";
  const std::string rec(54, 'A');
  const std::string line = "0000>" + rec + "\r\n";  // 61 bytes, as every record line
  struct Case {
    const char* what;
    bool header;      // the header is what fails, else a page after the header
    off_t limit;      // bytes the file may hold
    std::string left;  // what the file holds afterwards
  } cases[] = {
      {"page cut in its second line", false, off_t(header.size() + line.size() + 20),
       header + line},
      {"page cut in its first line", false, off_t(header.size() + 30), header},
      {"page cut right after a line end", false, off_t(header.size() + 2 * line.size()),
       header + line + "0001>" + rec + "\r\n"},
      {"header cut in its third line", true, 30, "VER>07.502.146\r\nID>50\r\n"},
      {"no room at all", true, 0, ""},
  };
  const std::vector<std::string> headerLines = {"VER>07.502.146", "ID>50", "PSWD>12345678",
                                                "PGPS>$GP", "RID>3"};
  const TRecordList page = {{"0000", rec}, {"0001", rec}, {"0002", rec}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    unlink(path_.c_str());
    if (!c.header) {
      ASSERT_TRUE(SaveListToFile(headerLines, path_));
    }
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      SetUpProgramProcess();
      const rlimit limit{static_cast<rlim_t>(c.limit), static_cast<rlim_t>(c.limit)};
      setrlimit(RLIMIT_FSIZE, &limit);
      const bool written =
          c.header ? SaveListToFile(headerLines, path_) : AppendPairsToFile(page, path_);
      _exit(written ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the failed write was reported as written";
    EXPECT_EQ(ReadAll(path_), c.left);
  }
}

TEST_F(HistoryFile, UnwritablePlacesAreReported) {
  const std::string dir = ::testing::TempDir();  // a folder cannot be written as a file
  EXPECT_FALSE(SaveListToFile({"VER>1"}, dir));
  EXPECT_FALSE(AppendPairsToFile({{"0000", "AB"}}, dir));
  EXPECT_FALSE(SaveListToFile({"VER>1"}, "/nonexistent-folder/h.txt"));
}

}  // namespace
