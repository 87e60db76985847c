#pragma once
// Writing the history text file: header lines first, then each page of record
// lines as it is read. Lines end with CR LF; the file is CP1251 on disk.
//
// The file holds whole lines only: a write that fails part-way (a full disk)
// cuts the file back to the end of its last whole line, so a loader never
// meets half a record.
#include <string>
#include <vector>

#include "transfer/core/history_decode.h"

// Creates (or empties) the file, readable by its owner only from its creation
// on, and writes each line. False when it cannot be written in full.
bool SaveListToFile(const std::vector<std::string>& lines, const std::string& fileName);

// Appends each record line as name + ">" + value (a missing file is created
// owner-only). False when it cannot be written in full.
bool AppendPairsToFile(const TRecordList& list, const std::string& fileName);

// Called with the file's descriptor right after open(2) made or opened it,
// before anything else is done to it; tests look at a new file's mode there.
// Null: nothing is called.
using THistoryFileOpened = void (*)(int fd);
void SetHistoryFileOpenedHook(THistoryFileOpened hook);
