/*
 * Converts between the Events page's values and the panel's fixed-width uppercase hex texts, where
 * each setting is one byte written as two digits. Hex2 builds the pairs and HexPair reads them
 * back. The parsers fail, or leave a value unset, when a pair is not hex. Delay texts are capped
 * at 254 so that they never collide with the FF code.
 */
#include "config/session/events_codes.h"

#include <cstdio>

namespace EventsCodes {

namespace {

std::string Hex2(int v) {
  char buf[8];
  // Masks to the low byte, so 300 gives "2C" and -1 gives "FF".
  std::snprintf(buf, sizeof buf, "%02X", v & 0xFF);
  return buf;
}

bool HexPair(const std::string& Text, size_t At, int& Value) {
  // Both digits at At and At+1 must exist; a short text fails instead of reading past its end.
  if (Text.size() < At + 2) return false;
  int v = 0;
  for (size_t i = At; i < At + 2; ++i) {
    const char c = Text[i];
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else return false;
    v = v * 16 + d;
  }
  Value = v;
  return true;
}

// A delay edit's text as 0..254; nullopt when it is no number.
std::optional<int> Delay(const std::string& Text) {
  // A text of at most nine digits cannot overflow int in the sum below, so longer texts count as
  // no number.
  if (Text.empty() || Text.size() > 9) return std::nullopt;
  int v = 0;
  for (char c : Text) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
  }
  return v > 254 ? 254 : v;  // 255 is the passenger flow's code
}

}  // namespace

std::string Reg6Text(const TReg6Table& Table) {
  std::string text;
  const std::optional<int> sabotageDelay = Delay(Table.sabotageDelay);
  // The sabotage delay pair comes first and is sent only while an input is chosen. For example,
  // sabotage 2 with delay "10" gives "0A" here and "04" as the last pair.
  text += Table.sabotage >= 1 && Table.sabotage <= 4 && sabotageDelay ? Hex2(*sabotageDelay) : "00";
  for (size_t i = 0; i < 4; ++i) {
    if (Table.purpose[i] == kPassengerFlow) {
      text += "FF";
      continue;
    }
    const std::optional<int> delay = Delay(Table.delay[i]);
    text += delay ? Hex2(*delay) : "00";
  }
  // Sabotage items 1..4 are sent as input codes 3..6.
  text += Table.sabotage >= 1 && Table.sabotage <= 4 ? Hex2(Table.sabotage + 2) : "00";
  return text;
}

bool ParseReg6(const std::string& Text, TReg6Reply& Reply) {
  std::array<int, 6> pairs{};
  for (size_t i = 0; i < 6; ++i)
    if (!HexPair(Text, 2 * i, pairs[i])) return false;
  TReg6Reply r;
  for (size_t i = 0; i < 4; ++i) {
    const int v = pairs[i + 1];
    r.purpose[i] = v == 0xFF ? kPassengerFlow : kDiscreteInput;
    // A passenger-flow input carries no delay, so its delay stays unset.
    if (v != 0xFF) r.delay[i] = v;
  }
  const int input = pairs[5];
  // Any other input code, 00 included, leaves sabotage at 0 and its delay unset.
  if (input >= 3 && input <= 6) {
    r.sabotage = input - 2;
    r.sabotageDelay = pairs[0];
  }
  Reply = r;
  return true;
}

std::string Init5Text(int IdentSeconds, bool InversionOff) {
  return Hex2(IdentSeconds) + (InversionOff ? "FF" : "00");
}

TInit5Reply ParseInit5(const std::string& Text) {
  TInit5Reply r;
  int v = 0;
  if (HexPair(Text, 0, v)) r.ident = v;
  // The second pair is compared as text, so only uppercase "FF" reads as inversion off.
  r.inversionOff = Text.size() >= 4 && Text.compare(2, 2, "FF") == 0;
  return r;
}

std::string Reg7Text(int PeriodItem, int DurationSeconds, int OnTimeItem) {
  // Items 0..4 become codes 2..6. For example, period item 1, 30 s and on-time item 0 give
  // "021E02".
  return Hex2(PeriodItem + 2) + Hex2(DurationSeconds) + Hex2(OnTimeItem + 2);
}

bool ParseReg7(const std::string& Text, TReg7Reply& Reply) {
  int period = 0, duration = 0, onTime = 0;
  if (!HexPair(Text, 0, period) || !HexPair(Text, 2, duration) || !HexPair(Text, 4, onTime)) return false;
  // A code outside 2..6 maps to -1, so the list shows no selection.
  auto item = [](int code) { return code >= 2 && code <= 6 ? code - 2 : -1; };
  Reply.periodItem = item(period);
  Reply.duration = duration;
  Reply.onTimeItem = item(onTime);
  return true;
}

int BlockButton(const std::string& Code) {
  if (Code == "01") return 1;
  if (Code == "02") return 2;
  if (Code == "FF") return 3;
  return 0;
}

std::string BlockCode(int Button) {
  switch (Button) {
    case 1: return "01";
    case 2: return "02";
    case 3: return "FF";
    default: return {};
  }
}

std::string SensFlowText(bool Pulse1, bool Pulse2) {
  if (Pulse1 && Pulse2) return "00";
  if (Pulse1) return "F0";
  if (Pulse2) return "0F";
  return "FF";
}

bool PulseOn1(const std::string& Code) { return Code == "F0" || Code == "00"; }
bool PulseOn2(const std::string& Code) { return Code == "0F" || Code == "00"; }

int PulseItem(int Layout) { return Layout == 1 || Layout == 2 ? 1 : Layout == 3 ? 2 : -1; }
int FrequencyItem(int Layout) { return Layout == 2 ? 2 : Layout == 3 ? 3 : -1; }

std::string FreqSensText(int Layout, int Item1, int Item2) {
  const int f = FrequencyItem(Layout);
  // A layout without a frequency item always sends FF.
  if (f < 0) return "FF";
  const bool f1 = Item1 == f, f2 = Item2 == f;
  // Only layout 3 can report both inputs as frequency sensors. In layout 2 a match on both lists
  // falls through to "00".
  if (Layout == 3 && f1 && f2) return "02";
  if (f1) return "00";
  if (f2) return "01";
  return "FF";
}

std::string AlgFuelText(int Item1, int Item2) { return Item1 == 0 || Item2 == 0 ? "FF" : "00"; }

}  // namespace EventsCodes
