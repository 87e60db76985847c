#pragma once
// Writing the history text file: header lines first, then each page of record
// lines as it is read. Lines end with CR LF; the file is CP1251 on disk.
#include <string>
#include <vector>

#include "transfer/history_decode.h"

// Creates (or empties) the file, readable by its owner only, and writes each
// line. False when it cannot be written in full.
bool SaveListToFile(const std::vector<std::string>& lines, const std::string& fileName);

// Appends each record line as name + ">" + value. False when it cannot be
// written in full.
bool AppendPairsToFile(const TRecordList& list, const std::string& fileName);
