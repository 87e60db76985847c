// The history text file as written by a file transfer: header, then pages.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "transfer/history_file_writer.h"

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

TEST_F(HistoryFile, UnwritablePlacesAreReported) {
  const std::string dir = ::testing::TempDir();  // a folder cannot be written as a file
  EXPECT_FALSE(SaveListToFile({"VER>1"}, dir));
  EXPECT_FALSE(AppendPairsToFile({{"0000", "AB"}}, dir));
  EXPECT_FALSE(SaveListToFile({"VER>1"}, "/nonexistent-folder/h.txt"));
}

}  // namespace
