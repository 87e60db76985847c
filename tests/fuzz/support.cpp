/*
 * Shared plumbing of the fuzz targets. A failed FUZZ_CHECK prints where it failed and aborts.
 * Scratch files live in one folder per process, made on first use under /dev/shm or the temp
 * directory; folders left by dead processes are swept first, and the folder's own process removes
 * it at normal exit. TFeedComm plays the far end of a serial line: each LF-ended line written
 * loads the next scripted reply, reads drain what has arrived, and waits release the following
 * pieces.
 */
#include "support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

#include <QApplication>

namespace fs = std::filesystem;

void FuzzCheckFailed(const char* what, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: fuzz property failed: %s\n", file, line, what);
  std::fflush(stderr);
  // abort skips atexit handlers, so this process's scratch folder stays behind; RemoveStaleFolders
  // of a later run clears it.
  std::abort();
}

namespace {

constexpr const char* kScratchPrefix = "korfuzz-";

fs::path ScratchBase() {
  std::error_code ec;
  // Memory-backed when the system has it: some targets write a file per input.
  if (fs::is_directory("/dev/shm", ec) && ::access("/dev/shm", W_OK) == 0) return "/dev/shm";
  return fs::temp_directory_path(ec);
}

// A run that ended on a finding (abort) left its folder behind: folders of
// processes that are gone are removed.
void RemoveStaleFolders(const fs::path& base) {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(base, ec)) {
    const std::string name = e.path().filename().string();
    if (name.rfind(kScratchPrefix, 0) != 0) continue;
    const std::string pid = name.substr(std::strlen(kScratchPrefix));
    // The part of the name after the prefix is the pid: korfuzz-4242 is kept for as long as
    // /proc/4242 exists.
    if (!fs::exists("/proc/" + pid, ec)) fs::remove_all(e.path(), ec);
  }
}

fs::path MakeScratchFolder() {
  const fs::path base = ScratchBase();
  RemoveStaleFolders(base);
  std::error_code ec;
  fs::path dir = base / (kScratchPrefix + std::to_string(::getpid()));
  fs::create_directories(dir, ec);
  // Registered only once, through the static in ScratchFolder. The lambda captures nothing so that
  // it converts to a plain atexit function, which is why it rebuilds the path from getpid.
  std::atexit([] {
    std::error_code e;
    fs::remove_all(ScratchBase() / (kScratchPrefix + std::to_string(::getpid())), e);
  });
  return dir;
}

const fs::path& ScratchFolder() {
  static const fs::path dir = MakeScratchFolder();
  return dir;
}

}  // namespace

std::string ScratchFile(const std::string& Name) { return (ScratchFolder() / Name).string(); }

std::string WriteScratchFile(const std::string& Name, std::string_view Bytes) {
  const std::string path = ScratchFile(Name);
  // trunc, so that a shorter input never keeps the tail of an earlier one.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
  // Closing first flushes the stream, so a failed flush is also caught by the check.
  out.close();
  if (!out) {
    std::fprintf(stderr, "cannot write scratch file %s\n", path.c_str());
    std::abort();
  }
  return path;
}

void EnsureOffscreenApplication() {
  if (QApplication::instance()) return;
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // QApplication keeps references to argc and argv, so they must outlive it. The setenv above
  // comes first because the platform is chosen in the constructor.
  static int argc = 1;
  static char name[] = "korfuzz";
  static char* argv[] = {name, nullptr};
  // Lives until the process ends, as the program's own does.
  static QApplication* app = new QApplication(argc, argv);
  (void)app;
}

// ---- TFuzzInput

uint8_t TFuzzInput::Byte() {
  // Past the end every read gives 0, so a short input still yields a full sequence of choices.
  if (FPos >= FData.size()) return 0;
  return static_cast<uint8_t>(FData[FPos++]);
}

uint16_t TFuzzInput::Word() {
  // The high byte is read in its own statement because two calls inside one | expression would run
  // in an unspecified order. Bytes 12 34 give 0x1234.
  const uint16_t hi = Byte();
  return static_cast<uint16_t>(hi << 8 | Byte());
}

// ---- TFeedComm

TFeedComm::TFeedComm(std::string_view Script) {
  // Each reply starts with one empty piece. The script a, kPieceSep, b, kReplySep, c gives the
  // replies {a, b} and {c}, and an empty script gives one reply holding one empty piece.
  std::vector<std::string> reply(1);
  for (char c : Script) {
    if (c == kReplySep) {
      FReplies.push_back(std::move(reply));
      reply.assign(1, std::string());
    } else if (c == kPieceSep) {
      reply.emplace_back();
    } else {
      reply.back() += c;
    }
  }
  FReplies.push_back(std::move(reply));
}

bool TFeedComm::NextPiece() {
  if (FPieces.empty()) return false;
  FQueue += FPieces.front();
  FPieces.pop_front();
  return true;
}

uint32_t TFeedComm::GetQueueCount(int Which) {
  if (!FOpen) throw EDeviceError(SDeviceNotOpened, 1);
  return Which == 0 ? static_cast<uint32_t>(FQueue.size()) : 0;
}

uint32_t TFeedComm::SendWithTimeout(const void* Buffer, uint32_t Count, uint32_t) {
  if (!FOpen) throw EDeviceError(SDeviceNotOpened, 1);
  const auto* p = static_cast<const char*>(Buffer);
  for (uint32_t i = 0; i < Count; ++i) {
    FWritten += p[i];
    if (p[i] != '\n') continue;
    // The line is out: the far end's answer to it begins to arrive.
    FPieces.clear();
    FQueue.clear();
    FQuietOnce = false;
    // Lines written after the script's replies are used up get no answer at all.
    if (FNextReply < FReplies.size()) {
      FPieces.assign(FReplies[FNextReply].begin(), FReplies[FNextReply].end());
      ++FNextReply;
      NextPiece();
    }
  }
  return Count;
}

uint32_t TFeedComm::ReadWithTimeout(void* Buffer, uint32_t Count, uint32_t) {
  if (!FOpen) throw EDeviceError(SDeviceNotOpened, 1);
  // A read that finds nothing waits its time-out, in which the next piece comes.
  if (FQueue.empty()) NextPiece();
  const uint32_t n = std::min<uint32_t>(Count, static_cast<uint32_t>(FQueue.size()));
  std::memcpy(Buffer, FQueue.data(), n);
  FQueue.erase(0, n);
  return n;
}

bool TFeedComm::WaitForInput(uint32_t) {
  if (!FOpen) return false;
  if (!FQueue.empty() || NextPiece()) return true;
  // FQuietOnce is cleared only when a new line goes out, so the quiet answer comes once per reply.
  if (!FQuietOnce) {
    FQuietOnce = true;
    return false;
  }
  throw TFeedEnd{};
}
