#pragma once
// The configuration program's settings files: current.ini in the program folder,
// settings export files chosen by the user, and the saved log. All of them may
// hold passwords (GPRS logins, the service password), so every one is written
// readable and writable by its owner only.
#include <string>
#include <vector>

#include <QStringList>

#include "platform/ini_file.h"

class TformIncl;

// Program folder + "current.ini".
std::string CurrentIniPath();

// Opens a settings file into memory (a missing file reads as empty); UpdateFile
// then writes it owner-only. Raises EIniFileError for a file that cannot be read.
TIniFile OpenSettingsFile(const std::string& Path);
inline TIniFile OpenCurrentIni() { return OpenSettingsFile(CurrentIniPath()); }

// Settings export and import of the Settings menu. Export: every page's
// SaveSettings into the file (its other sections and keys kept) and "nspoint" of
// section "FormNSPoint" ("1" when NsPointVisible, else empty); the file is written.
// Import: every page's LoadSettings from the file; returns whether "nspoint" is "1".
void ExportSettings(const std::string& Path, const std::vector<TformIncl*>& Pages,
                    bool NsPointVisible);
bool ImportSettings(const std::string& Path, const std::vector<TformIncl*>& Pages);

// The saved log: one line per memo line, CP1251, CR LF, owner-only. Throws
// std::runtime_error when the file cannot be written.
void SaveLogFile(const std::string& Path, const QStringList& Lines);
