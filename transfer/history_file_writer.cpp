/*
 * Writes the history text file in two steps. SaveListToFile truncates the file and writes the
 * header, and AppendPairsToFile adds each page's record lines at the end. Both convert UTF-8 to
 * CP1251 and end each line with CR LF, opening in binary so that no newline translation happens.
 * Each reports failure through the stream state after close.
 */
#include "transfer/history_file_writer.h"

#include <filesystem>
#include <fstream>

#include "platform/codepage.h"

bool SaveListToFile(const std::vector<std::string>& lines, const std::string& fileName) {
  std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  // The header holds the panel's identification password: owner only, before
  // anything is written (a file system without modes keeps its own).
  std::error_code ignored;
  // A failure to set the mode is held in ignored and does not stop the write.
  std::filesystem::permissions(fileName,
                               std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::replace, ignored);
  for (const std::string& line : lines) out << Utf8ToCp1251(line) << "\r\n";
  out.close();
  // close flushes the stream, so a write that could not complete shows up here.
  return !out.fail();
}

bool AppendPairsToFile(const TRecordList& list, const std::string& fileName) {
  std::ofstream out(fileName, std::ios::binary | std::ios::app);
  if (!out) return false;
  // The page is built into one block and written in a single output operation. An empty list still
  // creates the file and returns true.
  std::string block;
  for (const TRecordLine& line : list) {
    block += Utf8ToCp1251(line.Name);
    block += '>';
    block += Utf8ToCp1251(line.Value);
    block += "\r\n";
  }
  out << block;
  out.close();
  return !out.fail();
}
