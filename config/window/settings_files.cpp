/*
 * Reads and writes the program's settings and log files. Every ini file is opened through
 * OpenSettingsFile with owner-only access. Export and import let each page save or load its own
 * keys, then handle the "nspoint" flag. The log is written as CP1251 text with CR LF line ends.
 */
#include "config/window/settings_files.h"

#include <stdexcept>

#include <QFile>

#include "config/window/form_incl.h"
#include "platform/codepage.h"
#include "platform/program_folder.h"

std::string CurrentIniPath() { return ProgramFolder() + "current.ini"; }

TIniFile OpenSettingsFile(const std::string& Path) {
  return TIniFile(Path, TIniFileAccess::OwnerOnly);
}

void ExportSettings(const std::string& Path, const std::vector<TformIncl*>& Pages,
                    bool NsPointVisible) {
  TIniFile ini = OpenSettingsFile(Path);
  for (TformIncl* page : Pages) page->SaveSettings(ini);
  // Hidden is stored as an empty string, so import reads back true only when the point was
  // visible.
  ini.WriteString("FormNSPoint", "nspoint", NsPointVisible ? "1" : "");
  // Nothing reaches the disk before this call; the pages' writes are only in memory until then.
  ini.UpdateFile();
}

bool ImportSettings(const std::string& Path, const std::vector<TformIncl*>& Pages) {
  TIniFile ini = OpenSettingsFile(Path);
  for (TformIncl* page : Pages) page->LoadSettings(ini);
  // A missing key, an empty value or anything other than exactly "1" gives false.
  return ini.ReadString("FormNSPoint", "nspoint", "") == "1";
}

void SaveLogFile(const std::string& Path, const QStringList& Lines) {
  std::string text;
  for (const QString& line : Lines) {
    text += Utf8ToCp1251(line.toStdString());
    text += "\r\n";
  }
  const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
  QFile file(QString::fromStdString(Path));
  // An existing file loses its wider rights before the log goes into it.
  if (file.exists() && !file.setPermissions(ownerOnly))
    throw std::runtime_error("Cannot write file \"" + Path + "\". " +
                             file.errorString().toStdString());
  // Truncate drops the tail of a longer old log. The written byte count must equal the text size.
  // The flush makes write errors throw here, with their message, rather than pass unnoticed when
  // the file closes.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate, ownerOnly) ||
      file.write(text.data(), static_cast<qint64>(text.size())) !=
          static_cast<qint64>(text.size()) ||
      !file.flush())
    throw std::runtime_error("Cannot write file \"" + Path + "\". " +
                             file.errorString().toStdString());
}
