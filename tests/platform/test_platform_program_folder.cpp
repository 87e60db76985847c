// Folder of the running program file.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/program_folder.h"

namespace {

TEST(ProgramFolder, HoldsTheRunningFileAndEndsWithASeparator) {
  const std::string folder = ProgramFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.back(), '/');
  // The test binary carries this name, so the returned folder must be the one that holds it.
  EXPECT_TRUE(std::filesystem::exists(folder + "test_platform_program_folder"));
}

TEST(ProgramFolder, OverrideAddsTheSeparatorAndEmptyRestores) {
  const std::string real = ProgramFolder();
  // A path without a trailing slash gets one, a path with one is kept unchanged, and an empty
  // override returns to the real folder.
  OverrideProgramFolder("/tmp/somewhere");
  EXPECT_EQ(ProgramFolder(), "/tmp/somewhere/");
  OverrideProgramFolder("/tmp/other/");
  EXPECT_EQ(ProgramFolder(), "/tmp/other/");
  OverrideProgramFolder("");
  EXPECT_EQ(ProgramFolder(), real);
}

}  // namespace
