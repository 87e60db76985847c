/*
 * Returns the running program's folder, always ending in a separator. It is taken from
 * /proc/self/exe on Linux, else from the working folder, else ".". The real folder is computed
 * once, and an override kept under g_lock takes precedence while it is non-empty.
 */
#include "platform/program_folder.h"

#include <filesystem>
#include <mutex>
#include <system_error>

namespace {

std::mutex g_lock;
std::string g_override;

std::string WithSeparator(std::string folder) {
  const char sep = static_cast<char>(std::filesystem::path::preferred_separator);
  // An empty string also gets a separator, and a trailing '/' already counts as one: "/tmp/x"
  // becomes "/tmp/x/".
  if (folder.empty() || (folder.back() != sep && folder.back() != '/')) folder.push_back(sep);
  return folder;
}

std::string RealProgramFolder() {
  std::error_code ec;
#if defined(__linux__)
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec && exe.has_parent_path()) return WithSeparator(exe.parent_path().string());
#endif
  const std::filesystem::path cwd = std::filesystem::current_path(ec);
  if (!ec) return WithSeparator(cwd.string());
  return WithSeparator(".");
}

}  // namespace

std::string ProgramFolder() {
  {
    std::lock_guard<std::mutex> guard(g_lock);
    if (!g_override.empty()) return g_override;
  }
  // The running file does not move; ask once.
  static const std::string folder = RealProgramFolder();
  return folder;
}

void OverrideProgramFolder(const std::string& Folder) {
  std::lock_guard<std::mutex> guard(g_lock);
  g_override = Folder.empty() ? std::string() : WithSeparator(Folder);
}
