#include "config/session/events_layout.h"

#include <cstddef>

namespace {

// What each work mode brings, modes 1 to 7; the rest is the switch in
// EventsInputLayout.
struct TModeRule {
  std::vector<int> flagRowsOff;  // flag table rows disabled
  std::vector<int> fobInputs;    // inputs a key fob may raise the alarm on
  bool dispatcher;               // output 1 may serve the dispatcher link
};
const TModeRule kModeRules[7] = {
    {{}, {1, 2, 3, 4, 5, 6}, true},   // 1
    {{1, 2}, {3, 5, 6}, false},       // 2: Touch Memory keys
    {{1, 2}, {2, 3, 5, 6}, false},    // 3: Touch Memory keys
    {{1, 2, 4, 5}, {3}, false},       // 4: motion sensor on input 5
    {{1, 2, 4}, {5, 6}, false},       // 5: motion sensor on input 3
    {{}, {}, true},                   // 6: passenger flow
    {{1, 2, 4, 5}, {3, 6}, false},    // 7: motion sensor on input 5
};

// Input 6 is free unless the analog layout shown puts a frequency fuel sensor on it.
bool Input6Free(const TEventsLayoutState& s) {
  if (!s.analogShown) return true;
  switch (s.analogLayout) {
    case 2: return s.an1[1] != 2 && s.an2[1] != 2;
    case 3: return s.an2[2] != 3;
    default: return true;
  }
}

void SetRow(std::array<bool, 7>& Rows, int Row, bool Enabled) { Rows[static_cast<size_t>(Row - 1)] = Enabled; }

}  // namespace

const std::vector<int>& EventsFobInputs(int Mode) {
  static const std::vector<int> none;
  return Mode >= 1 && Mode <= 7 ? kModeRules[Mode - 1].fobInputs : none;
}

std::vector<int> EventsFobItems(int Mode) {
  const std::vector<int>& inputs = EventsFobInputs(Mode);
  std::vector<int> items = {0};
  items.insert(items.end(), inputs.begin(), inputs.end());
  return items;
}

TEventsLayout EventsInputLayout(const TEventsLayoutState& s) {
  const bool newLine = s.panel && s.panel->newLine;
  const auto supports = [&s](const TFirmwareCondition& c) { return !s.panel || c.Holds(*s.panel); };
  const int mode = s.mode;
  TEventsLayout l;

  // Every mode: the tables open, input 6 as the analog sensors leave it.
  l.historyRowEnabled.fill(true);
  l.flagRowEnabled.fill(true);
  const bool input6Free = Input6Free(s);
  SetRow(l.historyRowEnabled, 6, input6Free);
  SetRow(l.flagRowEnabled, 6, input6Free);
  l.an22Shown = s.analogLayout == 2;
  l.an23Shown = s.analogLayout == 3;

  if (mode >= 1 && mode <= 7) {
    const TModeRule& rule = kModeRules[mode - 1];
    for (int row : rule.flagRowsOff) SetRow(l.flagRowEnabled, row, false);
    l.motionShown = mode == 4 || mode == 5;
    switch (mode) {
      case 2:
      case 3:
        SetRow(l.flagRowEnabled, 5, s.keysTouch);  // input 5 carries the key reader
        break;
      case 4:
        l.inversionShown = false;
        l.motionTimesEnabled = true;
        l.motionNote = "strstr4";
        // Shown only where the panel knows the identification time.
        l.identTimeShown = input6Free && supports(fw::kIdentTime) && !newLine;
        break;
      case 5:
        l.inversionShown = true;
        l.blockingEnabled = true;
        l.motionTimesEnabled = true;
        l.motionIdentEnabled = true;
        l.motionNote = "strstr5";
        l.output1Enabled = false;
        break;
      case 6: {
        l.mode6Shown = true;
        l.keysTouchEnabled = false;
        l.keysTouchCleared = true;
        l.analogInput2Shown = false;
        l.an22Shown = false;
        l.an23Shown = false;
        l.an12ToFirst = s.an1[1] == 2;
        l.analogFrequencyItems = false;
        // A delay for every discrete input; event rows only for discrete
        // inputs and the sabotage input.
        const int k = s.reg6Sabotage;
        std::array<bool, 4> delays{};
        for (int j = 3; j <= 6; ++j) {
          const bool discrete = s.reg6Purpose[static_cast<size_t>(j - 3)] == 1;
          delays[static_cast<size_t>(j - 3)] = discrete;
          l.inputRowShown[static_cast<size_t>(j - 1)] = discrete || (k >= 1 && j == k + 2);
        }
        l.reg6DelayEnabled = delays;
        l.reg6SabotageDelayEnabled = k > 0;
        break;
      }
      case 7:
        l.mode7Shown = true;
        break;
      default:
        break;
    }
    l.dispatcherEnabled = rule.dispatcher;
    l.dispatcherShown = rule.dispatcher && !newLine && supports(fw::kDispatcherOutput);
    if (rule.dispatcher) l.output1Enabled = !*l.dispatcherShown;

    // The key-fob list is taken over when it offers other inputs than the
    // list shown, and always in mode 6.
    TEventsFobLayout fob;
    fob.items = EventsFobItems(mode);
    fob.taken = mode == 6 || fob.items != s.fobItems;
    fob.usable = !rule.fobInputs.empty();
    const int fobIndex = fob.taken ? 0 : s.fobIndex;
    fob.buttons = fobIndex > 0 && fob.usable && supports(fw::kRtvModule);
    l.fob = fob;
  }

  // Every mode, last: a frequency sensor on input 3 takes its rows (mode 6
  // has taken that item off the list).
  const int an13 = !l.analogFrequencyItems && s.an1[2] >= 3 ? 0 : s.an1[2];
  const bool frequency3 = s.analogShown && s.analogLayout == 3 && an13 == 3;
  SetRow(l.historyRowEnabled, 3, !frequency3);
  SetRow(l.flagRowEnabled, 3, !frequency3);
  if (mode != 6 && !newLine)
    for (int row = 2; row <= 6; ++row) l.inputRowShown[static_cast<size_t>(row - 1)] = true;
  return l;
}
