#pragma once
// The firmware images built into Kortuner and the choice among them.
//
// An image is a list of text lines: line 0 is its version text in the form of
// the panel's version reply ("REV 07.502.150"), lines 1 onwards are Intel HEX
// data records, line n carrying the panel's 16-byte row n - 1. The program
// holds 14 image slots, filled at start from its resources ":/firmware/1" to
// ":/firmware/14" (made at build time from a folder of slot<N>.txt files; no
// image ships with the project, so a slot may stay empty).
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Major and minor number of a version text; -1 where a number does not read.
struct TImageVersion {
  int major = -1;
  int minor = -1;
};
// Drops the first 4 characters and everything up to the first "."; the major
// number stands before the next ".", the minor number after it.
// "REV 07.502.150" gives 502 and 150; "REV 07.502.15x" gives 502 and -1.
TImageVersion ParseImageVersion(std::string_view text);

class TFirmwareStore {
 public:
  static constexpr int kSlots = 14;
  using TLines = std::vector<std::string>;

  // Fills every slot from the resources under `prefix` (":/firmware/"); a
  // missing or unreadable resource leaves its slot empty.
  void Load(const std::string& prefix);
  const TLines& Slot(int slot) const;  // empty for a slot outside 1..14
  bool Holds(int slot) const { return !Slot(slot).empty(); }
  void SetSlot(int slot, TLines lines);  // tests and benchmarks

 private:
  std::array<TLines, kSlots + 1> FSlots;  // index 0 unused
};

// The slot for a panel by model index, memory chip and new-line flag; 0 when
// the program has none for it. Model 1 takes slot 1 (AT45DB161D) or 2 whatever
// the flag; models 2, 3, 6 and 7 take their AT45DB161D or M45PE16 slot, or
// with the new-line flag their new-line slot (M45PE16 only); any other model
// (0 unknown, 10) has none.
int ImageSlotFor(int model, bool at45Chip, bool newLine);

// True when the slot's image is newer than the panel's version: its minor
// number is greater (the major numbers are not compared); model 2's M45PE16
// slot also when both minor numbers are 149. An empty slot is never newer.
bool ImageIsNewer(const TFirmwareStore& store, int slot, const std::string& panelVersion);

// The image's data rows (lines 1 onwards), checked before anything is sent:
// every line must be a whole HEX data record with a right checksum. False with
// the 1-based line number of the first bad line (line 1 is the version line).
bool ImageRows(const TFirmwareStore::TLines& lines, std::vector<std::vector<uint8_t>>& rows, int& badLine);

// What an update sends, named so that a resume can tell it is the same image:
// the source ("slot 7", "file") and a digest of the data.
std::string ImageKey(const std::string& source, const std::vector<std::vector<uint8_t>>& rows);
