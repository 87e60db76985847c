#pragma once
// Kortrans.ini in the program folder: the database settings (section "connect"),
// the recently used database names, servers and users, and the COM port.
// The file may hold the database password, so it is written readable by its
// owner only. Defaults come from Kortrans.default.ini, the factory values
// shipped beside the program (readable by all; its password is the factory
// default, not the code's and not a secret).
#include <string>
#include <vector>

#include "platform/ini_file.h"
#include "transfer/core/my_db.h"

std::string KortransIniPath();          // ProgramFolder() + "Kortrans.ini"
std::string KortransDefaultsIniPath();  // ProgramFolder() + "Kortrans.default.ini"

// Kortrans.ini opened for reading and writing (owner-only on disk). A file that
// cannot be read gives an empty settings object bound to the same path.
TIniFile OpenKortransIni();

// The six database keys; a missing key takes the shipped default, then the
// built-in one (which has no password).
TMSOpt LoadDatabaseSettings(const TIniFile& ini, const TIniFile& defaults);
void SaveDatabaseSettings(TIniFile& ini, const TMSOpt& opt);

// Texts read from the file are cut to 255 characters, and a list's count to the
// five items a list holds, so that a damaged file cannot hang or flood the window.

// A recently used list: "<prefix>Num" and "<prefix>N0".."<prefix>N<Num-1>".
std::vector<std::string> ReadMRUList(const TIniFile& ini, const std::string& prefix);
void WriteMRUList(TIniFile& ini, const std::string& prefix, const std::vector<std::string>& items);

// Puts text first unless it is empty or already listed (exact match, which keeps
// its place); the list keeps at most 5 items, dropping the last.
void AddToMRU(std::vector<std::string>& items, const std::string& text);

// The COM port of the connection dialog (section "Connect", default " ").
std::string ReadComPort(const TIniFile& ini);
void WriteComPort(TIniFile& ini, const std::string& port);
