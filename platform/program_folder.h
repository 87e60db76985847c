#pragma once
// The folder of the running program file, where both programs keep their settings files.
#include <string>

// The folder with its trailing separator ("/opt/kortuner/"). On Linux it is taken from
// /proc/self/exe; when that cannot be read, the current working folder is used.
std::string ProgramFolder();

// Makes ProgramFolder return Folder (a trailing separator is added when missing); an empty
// Folder restores the real one. For tests that must not write next to the test binary.
void OverrideProgramFolder(const std::string& Folder);
