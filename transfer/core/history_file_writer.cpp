#include "transfer/core/history_file_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "platform/codepage.h"

namespace {

std::atomic<THistoryFileOpened> openedHook{nullptr};

// Opens the file for writing; a new file is readable by its owner only from
// its creation on (the header holds the panel's identification password).
// With ownerOnly an existing file is made so too, before its first byte is
// written. -1 when it cannot be opened.
int OpenForLines(const std::string& fileName, int flags, bool ownerOnly) {
  const int fd = ::open(fileName.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | flags, 0600);
  if (fd < 0) return -1;
  if (const THistoryFileOpened hook = openedHook.load()) hook(fd);
  struct stat st {};
  if (ownerOnly && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0777) != 0600)
    (void)::fchmod(fd, 0600);  // a file system without modes keeps its own: no reason to fail
  return fd;
}

// Writes the text, whole lines only: when a write fails part-way the file is
// cut back to where the last whole line ends. The text starts at offset start.
bool WriteLines(int fd, off_t start, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    const size_t lastEnd = done == 0 ? std::string::npos : text.rfind('\n', done - 1);
    const size_t whole = lastEnd == std::string::npos ? 0 : lastEnd + 1;
    (void)::ftruncate(fd, start + static_cast<off_t>(whole));
    return false;
  }
  return true;
}

bool WriteAndClose(int fd, off_t start, const std::string& text) {
  const bool written = WriteLines(fd, start, text);
  return (::close(fd) == 0) && written;
}

}  // namespace

void SetHistoryFileOpenedHook(THistoryFileOpened hook) { openedHook = hook; }

bool SaveListToFile(const std::vector<std::string>& lines, const std::string& fileName) {
  const int fd = OpenForLines(fileName, O_TRUNC, true);
  if (fd < 0) return false;
  std::string text;
  for (const std::string& line : lines) {
    text += Utf8ToCp1251(line);
    text += "\r\n";
  }
  return WriteAndClose(fd, 0, text);
}

bool AppendPairsToFile(const TRecordList& list, const std::string& fileName) {
  const int fd = OpenForLines(fileName, O_APPEND, false);
  if (fd < 0) return false;
  const off_t start = ::lseek(fd, 0, SEEK_END);
  if (start < 0) {
    ::close(fd);
    return false;
  }
  std::string block;
  for (const TRecordLine& line : list) {
    block += Utf8ToCp1251(line.Name);
    block += '>';
    block += Utf8ToCp1251(line.Value);
    block += "\r\n";
  }
  return WriteAndClose(fd, start, block);
}
