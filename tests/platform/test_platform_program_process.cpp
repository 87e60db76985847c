// The process set-up both programs make first thing in main(): a write past
// the file-size limit fails instead of ending the process.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/program_process.h"

namespace fs = std::filesystem;

namespace {

// In a child of its own with a limit of 10 bytes: 16 bytes give a short write
// of 10, and the next write fails with EFBIG; the process lives on.
TEST(ProgramProcess, AWritePastTheFileSizeLimitFailsAndTheProcessLivesOn) {
  const std::string path = ::testing::TempDir() + "kor_fsize_" + std::to_string(getpid());
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    SetUpProgramProcess();
    const rlimit limit{10, 10};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(2);
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) _exit(3);
    const ssize_t first = write(fd, "0123456789ABCDEF", 16);
    const ssize_t second = write(fd, "ABCDEF", 6);
    _exit(first == 10 && second < 0 && errno == EFBIG ? 0 : 4);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  unlink(path.c_str());
  ASSERT_FALSE(WIFSIGNALED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// True once the process ignores sig (its SigIgn mask in /proc).
bool Ignores(pid_t pid, int sig) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("SigIgn:", 0) == 0)
      return (std::stoull(line.substr(7), nullptr, 16) >> (sig - 1)) & 1;
  return false;
}

// The built programs themselves, started offscreen in a folder of their own
// and ended once seen: each ignores SIGXFSZ from its start on (the test,
// which starts them, does not).
TEST(ProgramProcess, BothProgramsIgnoreTheFileSizeSignalFromTheirStart) {
  ASSERT_FALSE(Ignores(getpid(), SIGXFSZ));
  const fs::path folder = fs::temp_directory_path() / ("kor_start_" + std::to_string(getpid()));
  fs::create_directories(folder);
  for (const char* program : {KOR_KORTUNER_EXE, KOR_KORTRANS_EXE}) {
    SCOPED_TRACE(program);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      if (chdir(folder.c_str()) != 0) _exit(127);
      const int quiet = open("/dev/null", O_WRONLY);
      dup2(quiet, 1);
      dup2(quiet, 2);
      setenv("QT_QPA_PLATFORM", "offscreen", 1);
      execl(program, program, static_cast<char*>(nullptr));
      _exit(127);
    }
    bool ignored = false;
    int status = 0;
    bool ended = false;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!ignored && !ended && std::chrono::steady_clock::now() < until) {
      ignored = Ignores(child, SIGXFSZ);
      ended = waitpid(child, &status, WNOHANG) == child;
      if (!ignored && !ended) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!ended) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
    }
    EXPECT_FALSE(ended) << "the program ended at its start, status " << status;
    EXPECT_TRUE(ignored);
  }
  fs::remove_all(folder);
}

}  // namespace
