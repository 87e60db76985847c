#pragma once
// The Events page's input layout: what the work mode, the analog sensors, the
// mode 6 table and the connected panel make of the page's controls. Worked out
// from a plain copy of the page's state, without a widget; the page gathers
// the state, asks for the layout and applies it.
#include <array>
#include <optional>
#include <vector>

#include "config/session/firmware_condition.h"

// What the layout depends on, as the page holds it when the layout runs.
struct TEventsLayoutState {
  int mode = 0;                          // the checked work mode 1..7, 0 none
  std::optional<TPanelIdentity> panel;   // the panel the gates last ran for; none: no limits assumed
  bool analogShown = false;              // the analog inputs' group (RzGroupBox10) is not hidden
  int analogLayout = 0;                  // the analog list pair shown: 1, 2 or 3, 0 none
  std::array<int, 3> an1{}, an2{};       // selected items of cbAn11..cbAn13 and cbAn21..cbAn23
  bool keysTouch = false;                // the Keys page's Touch Memory box is there and checked
  std::array<int, 4> reg6Purpose{};      // mode 6 table, inputs 3..6: 0 passenger flow, 1 discrete input
  int reg6Sabotage = 0;                  // Reg6SAB's item: 0 none, k: input k + 2
  std::vector<int> fobItems;             // inputs the key-fob list offers now (0: "Отключено")
  int fobIndex = 0;                      // the key-fob list's selected item
};

// The key-fob list of a work mode.
struct TEventsFobLayout {
  std::vector<int> items;  // inputs offered, 0 ("Отключено") first
  bool taken = false;      // the list takes these items over, its first item selected
  bool usable = false;     // RzGroupBox5, lbGenTr and cbGenTr enabled
  bool buttons = false;    // btnAdd and btnDel shown
};

// What the layout makes of the controls. An unset optional leaves its
// controls as they are (no work mode checked, or a rule of another mode).
struct TEventsLayout {
  // The event tables, index 0 = input 1 .. 6 = power: a row's two check boxes enabled.
  std::array<bool, 7> historyRowEnabled{}, flagRowEnabled{};
  // Rows 2..6 of both tables, labels and check boxes, shown or hidden.
  std::array<std::optional<bool>, 7> inputRowShown{};

  std::optional<bool> motionShown;     // gbNot7Reg, the motion sensor of modes 4 and 5
  std::optional<bool> inversionShown;  // rgInvers
  bool motionTimesEnabled = false;     // lbFeedTime, meFeedTime, lbFeedPause, meFeedPause
  bool motionIdentEnabled = false;     // lbIdent, meIdent, rgInvers, lbInvOff, lbInvOn
  const char* motionNote = nullptr;    // the page text Label11 shows; none: empty
  bool identTimeShown = false;         // lbIdentTime, meIdentTime
  bool blockingEnabled = false;        // rgBlock
  bool mode6Shown = false;             // gb6Reg
  bool mode7Shown = false;             // gb7Reg
  bool output1Enabled = true;          // lbcb1, CheckBox1 (unchecked when disabled)
  std::optional<bool> dispatcherEnabled;  // lbDisound1..3, meDisound
  std::optional<bool> dispatcherShown;    // gbDisound

  // The mode 6 table: a delay for every discrete input, and for the sabotage input when one is chosen.
  std::optional<std::array<bool, 4>> reg6DelayEnabled;  // Reg6ED3..Reg6ED6
  std::optional<bool> reg6SabotageDelayEnabled;         // Reg6EDSAB

  // The analog inputs.
  bool analogFrequencyItems = true;  // cbAn12 and cbAn13 offer their frequency sensor item
  bool an12ToFirst = false;          // cbAn12 leaves its frequency sensor for item 0
  bool analogInput2Shown = true;     // lbAn2
  bool an22Shown = false, an23Shown = false;

  bool keysTouchEnabled = true;   // the Keys page's Touch Memory box and its label
  bool keysTouchCleared = false;  // that box unchecked

  std::optional<TEventsFobLayout> fob;
};

TEventsLayout EventsInputLayout(const TEventsLayoutState& State);

// The inputs a key fob may raise the alarm on in a work mode (1..7); none for another value.
const std::vector<int>& EventsFobInputs(int Mode);
// The key-fob list's items in a work mode: 0 ("Отключено"), then those inputs.
std::vector<int> EventsFobItems(int Mode);
