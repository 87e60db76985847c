// TDevKorvant: history write pointer, range reads, the record cache and erase.
#include "link/dev_korvant.h"
#include "link/dev_korvant_codec.h"
#include "link/panel_reply.h"

namespace {

// The index a cache line is named with, when its name is four hex digits
// (either case); other names are never asked for.
bool LineIndex(const std::string& line, uint16_t& index) {
  std::string_view name = RecordLineName(line);
  int n;
  // A name is the text before '>', so "00A3>..." yields index 0xA3; shorter or longer names are
  // refused.
  if (!RecordLineHasName(line) || name.size() != 4 || !ParseRecordIndex(name, n)) return false;
  index = static_cast<uint16_t>(n);
  return true;
}

void Append(TRecordLines& to, const TRecordLines& from) {
  to.insert(to.end(), from.begin(), from.end());
}

}  // namespace

bool TDevKorvant::ReadPoint(int32_t& pointer) {
  int32_t n;
  // The cached FHistoryPointer changes only when the panel's value could be read.
  if (!ReadIntSetting("point", n, true)) return false;
  pointer = n;
  FHistoryPointer = n;
  return true;
}

int TDevKorvant::RangeReadTimeoutMs(int first, int last) const {
  // With a per-record time of 50 ms, records 0 to 9 get 500 ms; small ranges never go below
  // RangeMinMs.
  int ms = (last + 1 - first) * FTimeouts.RangePerRecordMs;
  return ms <= FTimeouts.RangeMinMs ? FTimeouts.RangeMinMs : ms;
}

bool TDevKorvant::ReadRecordRange(int first, int last, TRecordLines& list) {
  list.clear();
  std::string reply;
  const std::string word = "read" + korcodec::HexDigits(first, 4) + korcodec::HexDigits(last, 4);
  if (!SendCommand(word, reply, RangeReadTimeoutMs(first, last), false)) return false;
  // The lines stand before the reply's terminator.
  std::string_view body;
  panelreply::ReplyBody(reply, panelreply::TReplyRules{"OK", true, {}}, body);
  list = korcodec::SplitLines(korcodec::Trim(body));
  // Every line read is cached, so a later ReadRecords of these indexes skips the panel. Repeated
  // reads add duplicates, and the index keeps every slot.
  for (const std::string& line : list) CacheAppend(line);
  return true;
}

bool TDevKorvant::ReadRecords(int first, int count, TRecordLines& list) {
  list.clear();
  TRecordLines part;
  const int max = MaxRecordIndex(FFamilyCode);
  const int last = first + count - 1;

  if (last > max) {
    // Across the ring's end: the records up to the end first, then from 0.
    const int head = max + 1 - first;
    bool ok = ReadRecords(first, head, part);
    Append(list, part);
    if (ok) {
      ok = ReadRecords(0, count - head, part);
      Append(list, part);
    }
    return ok;
  }

  // One range read per run of indexes the cache lacks.
  int run = 0;
  for (int index = first; index <= last; ++index) {
    int position;
    if (!FindCachedRecord(static_cast<uint16_t>(index), position)) {
      ++run;
      continue;
    }
    if (run > 0) {
      // On failure the list keeps the parts appended so far.
      if (!ReadRecordRange(index - run, index - 1, part)) return false;
      Append(list, part);
      run = 0;
    }
    list.push_back(CachedLine(position));
  }
  if (run > 0) {
    if (!ReadRecordRange(last + 1 - run, last, part)) return false;
    Append(list, part);
  }
  return true;
}

bool TDevKorvant::FindCachedRecord(uint16_t index, int& position) const {
  auto it = FCacheIndex.find(index);
  if (it == FCacheIndex.end()) return false;
  // The earliest slot stored for that index is used.
  position = it->second.front();
  return true;
}

void TDevKorvant::DropCachedRecord(uint16_t index) {
  auto it = FCacheIndex.find(index);
  if (it == FCacheIndex.end()) return;
  const int slot = it->second.front();
  it->second.erase(it->second.begin());
  if (it->second.empty()) FCacheIndex.erase(it);
  // The slot is emptied but kept, so the positions of other lines stay valid until a compaction.
  FRecordCache[slot].clear();
  FRecordCache[slot].shrink_to_fit();
  FCacheUsed[slot] = false;
  --FCacheLive;
  // Drops leave holes; close them once they outnumber the lines.
  const size_t holes = FRecordCache.size() - FCacheLive;
  // With 10000 slots and 3000 live lines there are 7000 holes, which is over 4096 and over 3000,
  // so the cache compacts. Positions found before this no longer hold afterwards.
  if (holes > 4096 && holes > FCacheLive) CacheCompact();
}

bool TDevKorvant::EraseHistory() {
  std::string reply;
  if (!Exchange("+erase", reply, "OK", 3, FTimeouts.EraseMs, true)) return false;
  // The cache and the pointer are reset only after the panel confirms the erase.
  CacheClear();
  FHistoryPointer = 0;
  return true;
}

TRecordLines TDevKorvant::RecordCacheLines() const {
  TRecordLines lines;
  lines.reserve(FCacheLive);
  for (size_t i = 0; i < FRecordCache.size(); ++i)
    if (FCacheUsed[i]) lines.push_back(FRecordCache[i]);
  return lines;
}

const std::string& TDevKorvant::CachedLine(int position) const {
  // at() throws std::out_of_range for a position outside the cache.
  return FRecordCache.at(static_cast<size_t>(position));
}

void TDevKorvant::CacheAppend(const std::string& line) {
  const int slot = static_cast<int>(FRecordCache.size());
  FRecordCache.push_back(line);
  FCacheUsed.push_back(true);
  ++FCacheLive;
  uint16_t index;
  // A line without a four-digit name is still stored and listed, but never found by index.
  if (LineIndex(line, index)) FCacheIndex[index].push_back(slot);
}

void TDevKorvant::CacheClear() {
  FRecordCache.clear();
  FCacheUsed.clear();
  FCacheIndex.clear();
  FCacheLive = 0;
}

void TDevKorvant::CacheCompact() {
  std::vector<std::string> lines;
  lines.reserve(FCacheLive);
  for (size_t i = 0; i < FRecordCache.size(); ++i)
    if (FCacheUsed[i]) lines.push_back(std::move(FRecordCache[i]));
  CacheClear();
  for (const std::string& line : lines) CacheAppend(line);
}
