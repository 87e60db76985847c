#pragma once
// The Events page's panel texts: the mode 5, 6 and 7 settings and the analog
// sensor codes, between the page's values and the words the panel takes.
// Pure conversions; the page and its exchange supply the values.
#include <array>
#include <optional>
#include <string>

namespace EventsCodes {

// ---- mode 6 input table ("reg6set", 12 hex digits) ----
// Purpose of inputs 3 to 6: the item of their list.
enum : int { kPassengerFlow = 0, kDiscreteInput = 1 };

struct TReg6Table {
  std::array<int, 4> purpose{1, 1, 1, 1};  // inputs 3..6
  std::array<std::string, 4> delay;       // the delay edits' texts
  int sabotage = 0;                       // item of the sabotage list: 0 none, 1..4 inputs 3..6
  std::string sabotageDelay;
};
std::string Reg6Text(const TReg6Table& Table);

// What a "reg6set" reply sets on the page.
struct TReg6Reply {
  std::array<int, 4> purpose{};                  // inputs 3..6
  std::array<std::optional<int>, 4> delay;       // a discrete input's delay
  int sabotage = 0;                              // item of the sabotage list
  std::optional<int> sabotageDelay;              // only when the reply names a sabotage input
};
// False when the reply is not 12 hex digits.
bool ParseReg6(const std::string& Text, TReg6Reply& Reply);

// ---- mode 5 ("init5regim", 4 hex digits) ----
std::string Init5Text(int IdentSeconds, bool InversionOff);
struct TInit5Reply {
  std::optional<int> ident;  // the identification period, when its pair is hex
  bool inversionOff = false;
};
TInit5Reply ParseInit5(const std::string& Text);

// ---- mode 7 ("reg7set", 6 hex digits) ----
// Period and on-time are items of the 20..60 s lists (code = item + 2).
std::string Reg7Text(int PeriodItem, int DurationSeconds, int OnTimeItem);
struct TReg7Reply {
  int periodItem = -1;  // -1: a code outside 2..6 selects nothing
  int duration = 0;
  int onTimeItem = -1;
};
bool ParseReg7(const std::string& Text, TReg7Reply& Reply);

// ---- blocking by output 1 ("bsettings") ----
// Button 1 block "01", 2 unblock "02", 3 automatic "FF"; 0 for another code.
int BlockButton(const std::string& Code);
std::string BlockCode(int Button);  // empty for no button

// ---- analog inputs ----
// Which analog inputs carry a pulse fuel-consumption sensor: "00" both, "F0"
// input 1, "0F" input 2, "FF" neither.
std::string SensFlowText(bool Pulse1, bool Pulse2);
bool PulseOn1(const std::string& Code);
bool PulseOn2(const std::string& Code);
// The item of a layout's lists that means a pulse sensor (layouts 1, 2: 1; 3: 2)
// and a frequency sensor (layout 2: 2; layout 3: 3); -1 when there is none.
int PulseItem(int Layout);
int FrequencyItem(int Layout);
// The frequency sensor code for the items selected in the layout's lists.
std::string FreqSensText(int Layout, int Item1, int Item2);
// Averaging of layout 3: "FF" one second (item 0 of either list), else "00" one minute.
std::string AlgFuelText(int Item1, int Item2);

}  // namespace EventsCodes
