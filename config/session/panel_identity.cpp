/*
 * Decodes the "+typepan" hex text into memory chip and model. Surrounding blanks are trimmed; text
 * that is empty, longer than eight digits or not hex throws std::invalid_argument. Only the low
 * byte's eight bits are used: bits 3 to 5 all set choose the AT45 chip, and bits 6 to 8 pick a
 * model from the table. An unmatched model leaves zeros and an empty caption.
 */
#include "config/session/panel_identity.h"

#include <cctype>
#include <stdexcept>

TTypePanInfo DecodeTypePan(const std::string& value) {
  std::string v = value;
  while (!v.empty() && std::isspace(static_cast<unsigned char>(v.back()))) v.pop_back();
  while (!v.empty() && std::isspace(static_cast<unsigned char>(v.front()))) v.erase(v.begin());
  // At most eight hex digits keep the code within 32 bits, so the accumulation cannot overflow
  // unsigned long.
  if (v.empty() || v.size() > 8) throw std::invalid_argument("'" + value + "' is not a valid integer value");
  unsigned long code = 0;
  for (char c : v) {
    if (!std::isxdigit(static_cast<unsigned char>(c)))
      throw std::invalid_argument("'" + value + "' is not a valid integer value");
    code = code * 16 + static_cast<unsigned long>(std::isdigit(static_cast<unsigned char>(c))
                                                    ? c - '0'
                                                    : std::toupper(static_cast<unsigned char>(c)) - 'A' + 10);
  }
  // Eight binary digits of the low byte, most significant first, numbered 1 to 8.
  std::string bits(8, '0');
  // Example: "39" is 0x39, bits "00111001". Bits 3 to 5 are "111", giving AT45DB161D, and bits 6
  // to 8 are "001", giving Корвант 5-1 with type 51. "139" decodes the same, since only the low
  // byte counts.
  for (int i = 0; i < 8; ++i) bits[static_cast<size_t>(i)] = ((code >> (7 - i)) & 1u) ? '1' : '0';

  TTypePanInfo info;
  info.at45Chip = bits.substr(2, 3) == "111";
  info.chipName = info.at45Chip ? "AT45DB161D" : "M45PE16";
  struct Model { const char* digits; int index; const char* caption; int type; };
  static const Model kModels[] = {
      {"000", 1, "Корвант 2-4 ", 24},
      {"111", 2, "Корвант 2-5 ", 25},
      {"001", 3, "Корвант 5-1 ", 51},
      {"010", 6, "Корвант 2-5 PIC18F67K22", 25},
      {"011", 7, "Корвант 5-1 PIC18F67K22", 51},
      {"100", 10, "Корвант 2-7 ", 27},
  };
  const std::string modelBits = bits.substr(5, 3);
  for (const Model& m : kModels)
    if (modelBits == m.digits) {
      info.modelIndex = m.index;
      info.hardwareType = m.type;
      info.modelCaption = m.caption;
    }
  return info;
}
