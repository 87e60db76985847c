/*
 * Reads the firmware images into their slots, picks the slot for a panel, and turns a slot's lines
 * into data rows and a key for an update. Load splits each resource into lines, and Slot and Holds
 * hand them back. ImageSlotFor looks the panel up in the model table, and ImageIsNewer compares
 * minor numbers read by ParseImageVersion. ImageRows checks every data line with ParseHexRecord,
 * and ImageKey digests the rows it returns.
 */
#include "config/session/firmware_image.h"

#include <QCryptographicHash>
#include <QFile>

#include "config/session/intel_hex.h"

namespace {

// A decimal number as the version parts hold it: optional leading blanks, an
// optional sign, digits and nothing else; -1 otherwise.
int DecimalOrMinusOne(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  // A bare sign or an empty rest gives -1, and so do more than 9 digits, so value stays at
  // 999999999 at most and never overflows an int.
  if (i == s.size() || s.size() - i > 9) return -1;
  int value = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return -1;
    value = value * 10 + (s[i] - '0');
  }
  return negative ? -value : value;
}

// Slots of a model: AT45DB161D, M45PE16, new line (0: none).
struct TModelSlots {
  int model, at45, m45, newLine;
};
constexpr TModelSlots kModelSlots[] = {
    {1, 1, 2, 0},
    {2, 3, 4, 11},
    {3, 5, 6, 12},
    {6, 7, 8, 13},
    {7, 9, 10, 14},
};

}  // namespace

TImageVersion ParseImageVersion(std::string_view text) {
  TImageVersion v;
  // For "REV 07.150": dropping 4 characters leaves "07.150", and the first "." leaves "150". No
  // second "." follows, so minor is 150 and major stays -1. Text shorter than 4 characters becomes
  // empty and reads -1 for both.
  text.remove_prefix(std::min<size_t>(4, text.size()));
  const size_t first = text.find('.');
  if (first != std::string_view::npos) text.remove_prefix(first + 1);
  const size_t second = text.find('.');
  if (second == std::string_view::npos) {
    v.minor = DecimalOrMinusOne(text);  // no major part: the rest is the minor number
    return v;
  }
  v.major = DecimalOrMinusOne(text.substr(0, second));
  v.minor = DecimalOrMinusOne(text.substr(second + 1));
  return v;
}

void TFirmwareStore::Load(const std::string& prefix) {
  for (int slot = 1; slot <= kSlots; ++slot) {
    TLines& lines = FSlots[static_cast<size_t>(slot)];
    lines.clear();
    QFile file(QString::fromStdString(prefix) + QString::number(slot));
    if (!file.open(QIODevice::ReadOnly)) continue;
    const QByteArray data = file.readAll();
    size_t pos = 0;
    const std::string text = data.toStdString();
    while (pos < text.size()) {
      size_t end = text.find('\n', pos);
      if (end == std::string::npos) end = text.size();
      // A CR before the LF is dropped, so CRLF resources give the same lines. A blank line in the
      // middle is kept; only the blank lines at the end are removed below.
      std::string line = text.substr(pos, end - pos);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(std::move(line));
      pos = end + 1;
    }
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
  }
}

const TFirmwareStore::TLines& TFirmwareStore::Slot(int slot) const {
  static const TLines kNone;
  return slot >= 1 && slot <= kSlots ? FSlots[static_cast<size_t>(slot)] : kNone;
}

void TFirmwareStore::SetSlot(int slot, TLines lines) {
  if (slot >= 1 && slot <= kSlots) FSlots[static_cast<size_t>(slot)] = std::move(lines);
}

int ImageSlotFor(int model, bool at45Chip, bool newLine) {
  for (const TModelSlots& m : kModelSlots) {
    if (m.model != model) continue;
    // Example: model 3 with the M45PE16 chip and the new-line flag gives slot 12, and 6 without
    // the flag. Model 1 has newLine 0, so the flag is ignored and it gives 1 or 2.
    if (m.newLine == 0 || !newLine) return at45Chip ? m.at45 : m.m45;
    return at45Chip ? 0 : m.newLine;  // no new-line image for the AT45DB161D chip
  }
  return 0;
}

bool ImageIsNewer(const TFirmwareStore& store, int slot, const std::string& panelVersion) {
  if (!store.Holds(slot)) return false;
  const int panelMinor = ParseImageVersion(panelVersion).minor;
  const int imageMinor = ParseImageVersion(store.Slot(slot).front()).minor;
  // An unreadable panel version has minor -1, so any image with a readable minor counts as newer.
  // An unreadable image minor (-1) is never greater.
  if (imageMinor > panelMinor) return true;
  return slot == 4 && imageMinor == 149 && panelMinor == 149;
}

bool ImageRows(const TFirmwareStore::TLines& lines, std::vector<std::vector<uint8_t>>& rows, int& badLine) {
  rows.clear();
  badLine = 0;
  // Fewer than two lines means no data record. The line number reported is the first missing line
  // or the first line past the limit: an empty list gives 1, a version line alone gives 2, and too
  // many lines give kHexMaxRows + 2.
  if (lines.size() < 2 || lines.size() - 1 > kHexMaxRows) {
    badLine = static_cast<int>(std::min(lines.size(), kHexMaxRows + 1)) + 1;
    return false;
  }
  rows.reserve(lines.size() - 1);
  for (size_t n = 1; n < lines.size(); ++n) {
    THexRecord record;
    std::string_view line = lines[n];
    while (!line.empty() && static_cast<unsigned char>(line.back()) <= ' ') line.remove_suffix(1);
    if (ParseHexRecord(line, record) != THexError::kNone || record.type != 0 || record.data.empty()) {
      rows.clear();
      badLine = static_cast<int>(n) + 1;
      return false;
    }
    rows.push_back(std::move(record.data));
  }
  return true;
}

std::string ImageKey(const std::string& source, const std::vector<std::vector<uint8_t>>& rows) {
  QCryptographicHash hash(QCryptographicHash::Sha1);
  for (const auto& row : rows) {
    // Each row's length byte goes into the digest before its bytes, so rows {1,2},{3} and
    // {1},{2,3} give different keys. The key is the source, a blank and the 40 hex digits of the
    // SHA-1 digest.
    const char length = static_cast<char>(row.size());
    hash.addData(QByteArrayView(&length, 1));
    hash.addData(QByteArrayView(reinterpret_cast<const char*>(row.data()), static_cast<qsizetype>(row.size())));
  }
  return source + " " + hash.result().toHex().toStdString();
}
