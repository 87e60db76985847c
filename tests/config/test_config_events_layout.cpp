// The Events page's input layout rules, without a window: each case is the
// page's state and what the layout makes of it.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "config/session/events_layout.h"

namespace {

// A row pattern, input 1 first: '1' enabled or shown, '0' not, '-' left as it is.
std::string Rows(const std::array<bool, 7>& Rows) {
  // One character per input in array order, so index 0 is input 1; an array with only the third
  // entry true gives "0010000", which the case tables compare as text.
  std::string s;
  for (bool on : Rows) s += on ? '1' : '0';
  return s;
}
// Same pattern for rows the layout may leave untouched: an empty optional prints '-', so "-11111-"
// means inputs 1 and 7 are not set by the layout.
std::string Rows(const std::array<std::optional<bool>, 7>& Rows) {
  std::string s;
  for (const std::optional<bool>& on : Rows) s += !on ? '-' : *on ? '1' : '0';
  return s;
}
// Single-value form of the row pattern, so tri-state outputs such as motionShown or
// dispatcherEnabled compare against one char in the tables.
char Flag(const std::optional<bool>& On) { return !On ? '-' : *On ? '1' : '0'; }
// A null note becomes the empty string, so modes without a motion note compare equal to "" in the
// case table.
std::string Note(const char* Id) { return Id ? Id : ""; }

// The page as it starts: no panel yet, the analog group hidden, layout 1,
// every mode 6 input discrete, the key-fob list with every input.
TEventsLayoutState Plain(int Mode) {
  TEventsLayoutState s;
  s.mode = Mode;
  s.analogLayout = 1;
  // Four entries for inputs 3 to 6; Mode6Table replaces them to make inputs non-discrete.
  s.reg6Purpose = {1, 1, 1, 1};
  // Entry 0 first, then inputs 1 to 6, which is mode 1's own list; for a mode whose list differs,
  // the layout reports the list as taken.
  s.fobItems = {0, 1, 2, 3, 4, 5, 6};
  return s;
}

// Family and new-line flag come from the same helpers the code under test uses, so a case only
// names the minor version; minor 500 is treated as new-line in PanelFacts.
TPanelIdentity Panel(int Minor) {
  TPanelIdentity p;
  p.major = 502;
  p.minor = Minor;
  p.family = FamilyCodeFor(502, Minor);
  p.newLine = IsNewLineMinor(Minor);
  return p;
}

// Adds the model index and radio flag that the key-fob buttons need; KeyFobList shows they appear
// only with minor 125 or later and a flag of 1.
TPanelIdentity RadioPanel(int Minor, int Rtv) {
  TPanelIdentity p = Panel(Minor);
  p.modelIndex = 2;
  p.rtvFlag = Rtv;
  return p;
}

}  // namespace

// One field per layout output, in the order the loop checks them.
TEST(EventsInputLayout, EachWorkMode) {
  struct Case {
    int mode;
    const char* flagRows;
    char motion, inversion;
    bool times, ident;
    const char* note;
    bool identTime, blocking, mode6, mode7, output1;
    char dispatcher, dispatcherShown;
    bool keysEnabled, keysCleared, frequencyItems, input2;
    const char* inputRows;
    std::optional<std::vector<int>> fobItems;
    bool fobUsable;
  };
  const Case cases[] = {
      // No mode checked: only what every mode shares.
      {0, "1111111", '-', '-', false, false, "", false, false, false, false, true, '-', '-', true, false, true, true,
       "-11111-", std::nullopt, false},
      {1, "1111111", '0', '-', false, false, "", false, false, false, false, false, '1', '1', true, false, true, true,
       "-11111-", std::vector<int>{0, 1, 2, 3, 4, 5, 6}, true},
      {2, "0011011", '0', '-', false, false, "", false, false, false, false, true, '0', '0', true, false, true, true,
       "-11111-", std::vector<int>{0, 3, 5, 6}, true},
      {3, "0011011", '0', '-', false, false, "", false, false, false, false, true, '0', '0', true, false, true, true,
       "-11111-", std::vector<int>{0, 2, 3, 5, 6}, true},
      {4, "0010011", '1', '0', true, false, "strstr4", true, false, false, false, true, '0', '0', true, false, true,
       true, "-11111-", std::vector<int>{0, 3}, true},
      {5, "0010111", '1', '1', true, true, "strstr5", false, true, false, false, false, '0', '0', true, false, true,
       true, "-11111-", std::vector<int>{0, 5, 6}, true},
      {6, "1111111", '0', '-', false, false, "", false, false, true, false, false, '1', '1', false, true, false, false,
       "--1111-", std::vector<int>{0}, false},
      {7, "0010011", '0', '-', false, false, "", false, false, false, true, true, '0', '0', true, false, true, true,
       "-11111-", std::vector<int>{0, 3, 6}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode));
    // Only the mode differs from the starting page, so no analog sensor or panel rule takes part
    // and each row shows the mode's rules alone.
    const TEventsLayout l = EventsInputLayout(Plain(c.mode));
    EXPECT_EQ(Rows(l.flagRowEnabled), c.flagRows);
    // With no sensor taking an input, the history table stays fully enabled in every mode.
    EXPECT_EQ(Rows(l.historyRowEnabled), "1111111");
    EXPECT_EQ(Flag(l.motionShown), c.motion);
    EXPECT_EQ(Flag(l.inversionShown), c.inversion);
    EXPECT_EQ(l.motionTimesEnabled, c.times);
    EXPECT_EQ(l.motionIdentEnabled, c.ident);
    EXPECT_EQ(Note(l.motionNote), c.note);
    EXPECT_EQ(l.identTimeShown, c.identTime);
    EXPECT_EQ(l.blockingEnabled, c.blocking);
    EXPECT_EQ(l.mode6Shown, c.mode6);
    EXPECT_EQ(l.mode7Shown, c.mode7);
    EXPECT_EQ(l.output1Enabled, c.output1);
    EXPECT_EQ(Flag(l.dispatcherEnabled), c.dispatcher);
    EXPECT_EQ(Flag(l.dispatcherShown), c.dispatcherShown);
    EXPECT_EQ(l.keysTouchEnabled, c.keysEnabled);
    EXPECT_EQ(l.keysTouchCleared, c.keysCleared);
    EXPECT_EQ(l.analogFrequencyItems, c.frequencyItems);
    EXPECT_EQ(l.analogInput2Shown, c.input2);
    EXPECT_EQ(Rows(l.inputRowShown), c.inputRows);
    // The mode 6 delay table is produced only in mode 6; other modes leave it empty.
    EXPECT_EQ(l.reg6DelayEnabled.has_value(), c.mode == 6);
    // ASSERT stops here on a mismatch, so *c.fobItems below is read only when the case gives a
    // list; mode 0 gives none.
    ASSERT_EQ(l.fob.has_value(), c.fobItems.has_value());
    if (l.fob) {
      EXPECT_EQ(l.fob->items, *c.fobItems);
      EXPECT_EQ(l.fob->usable, c.fobUsable);
    }
  }
}

// Settings load takes the key-fob list of the stored mode from the same rules.
TEST(EventsInputLayout, KeyFobInputsOfEachMode) {
  for (int mode = 1; mode <= 7; ++mode) {
    std::vector<int> items = {0};
    // The expected list is entry 0 followed by the mode's inputs; mode 2's list {0, 3, 5, 6} in
    // EachWorkMode means EventsFobInputs(2) returns {3, 5, 6}.
    for (int input : EventsFobInputs(mode)) items.push_back(input);
    EXPECT_EQ(EventsInputLayout(Plain(mode)).fob->items, items) << "mode " << mode;
  }
  // Modes outside 1 to 7 offer no key-fob inputs.
  EXPECT_TRUE(EventsFobInputs(0).empty());
  EXPECT_TRUE(EventsFobInputs(8).empty());
}

// A frequency fuel sensor takes its input's event rows (input 6 in layouts 2
// and 3, input 3 by cbAn13 in layout 3); only the lists shown count.
TEST(EventsInputLayout, FrequencySensorsTakeTheirInputs) {
  struct Case {
    const char* what;
    int mode;
    bool analogShown;
    int layout;
    // Three values per analog input's lists, set whole on the page state.
    std::array<int, 3> an1, an2;
    const char* rows;  // both tables
    bool identTime;
  };
  const Case cases[] = {
      {"group hidden", 4, false, 2, {0, 2, 0}, {0, 2, 0}, "0010011", true},
      {"layout 1", 4, true, 1, {1, 2, 3}, {1, 2, 3}, "0010011", true},
      {"layout 2, input 1", 4, true, 2, {0, 2, 0}, {0, 0, 0}, "0010001", false},
      {"layout 2, input 2", 4, true, 2, {0, 0, 0}, {0, 2, 0}, "0010001", false},
      {"layout 2, pulse sensors", 4, true, 2, {0, 1, 3}, {0, 1, 3}, "0010011", true},
      {"layout 3, input 2", 4, true, 3, {0, 2, 0}, {0, 2, 3}, "0010001", false},
      {"layout 3, input 2 pulse", 4, true, 3, {0, 2, 0}, {0, 2, 2}, "0010011", true},
      {"layout 3, input 1 on input 3", 4, true, 3, {0, 0, 3}, {0, 0, 0}, "0000011", true},
      {"layout 3, input 1 on input 3, mode 1", 1, true, 3, {0, 0, 3}, {0, 0, 0}, "1101111", false},
      {"layout 3, input 1 on input 3, mode 5", 5, true, 3, {0, 0, 3}, {0, 0, 0}, "0000111", false},
      {"layout 3, input 1 on input 3, mode 7", 7, true, 3, {0, 0, 3}, {0, 0, 0}, "0000011", false},
      {"layout 3, input 1 pulse", 5, true, 3, {0, 0, 2}, {0, 0, 0}, "0010111", false},
      {"layout 3, both", 1, true, 3, {0, 0, 3}, {0, 0, 3}, "1101101", false},
      {"layout 3 gone from mode 6", 6, true, 3, {0, 0, 3}, {0, 0, 0}, "1111111", false},
      {"layout 3, group hidden", 1, false, 3, {0, 0, 3}, {0, 0, 3}, "1111111", false},
      {"layout 2, stale cbAn13", 1, true, 2, {0, 0, 3}, {0, 0, 3}, "1111111", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TEventsLayoutState s = Plain(c.mode);
    s.analogShown = c.analogShown;
    s.analogLayout = c.layout;
    s.an1 = c.an1;
    s.an2 = c.an2;
    const TEventsLayout l = EventsInputLayout(s);
    EXPECT_EQ(Rows(l.flagRowEnabled), c.rows);
    // No mode rule touches inputs 3 and 6: the history table follows the sensors alone.
    std::string history = "1111111";
    // Indices 2 and 5 are inputs 3 and 6; for "layout 2, input 1" the rows "0010001" give history
    // "1111101".
    history[2] = c.rows[2];
    history[5] = c.rows[5];
    EXPECT_EQ(Rows(l.historyRowEnabled), history);
    EXPECT_EQ(l.identTimeShown, c.identTime);
  }
}

// Mode 6 takes the frequency sensor items and analog input 2 away; the others
// show input 2's list of the layout shown.
TEST(EventsInputLayout, AnalogListsByMode) {
  struct Case {
    int mode, layout, an12;
    bool toFirst, frequencyItems, input2, an22, an23;
  };
  const Case cases[] = {
      {1, 1, 0, false, true, true, false, false}, {1, 2, 2, false, true, true, true, false},
      {4, 3, 0, false, true, true, false, true},  {7, 0, 0, false, true, true, false, false},
      {6, 2, 2, true, false, false, false, false}, {6, 2, 1, false, false, false, false, false},
      {6, 3, 0, false, false, false, false, false}, {0, 2, 2, false, true, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode) + " layout " + std::to_string(c.layout));
    TEventsLayoutState s = Plain(c.mode);
    s.analogShown = true;
    s.analogLayout = c.layout;
    // Only the second list of analog input 1 changes; mode 6 moves it to the first item only when
    // it holds 2, as the table's fifth and sixth cases show.
    s.an1[1] = c.an12;
    const TEventsLayout l = EventsInputLayout(s);
    EXPECT_EQ(l.an12ToFirst, c.toFirst);
    EXPECT_EQ(l.analogFrequencyItems, c.frequencyItems);
    EXPECT_EQ(l.analogInput2Shown, c.input2);
    // Which of input 2's lists shows depends on the layout: layout 2 shows an22, layout 3 shows
    // an23, layout 0 or 1 neither.
    EXPECT_EQ(l.an22Shown, c.an22);
    EXPECT_EQ(l.an23Shown, c.an23);
  }
}

// Input 5 carries the key reader in modes 2 and 3; mode 6 clears and locks the Keys page's box.
TEST(EventsInputLayout, TouchMemoryKeys) {
  struct Case {
    int mode;
    bool keysTouch, flagRow5, enabled, cleared;
  };
  const Case cases[] = {
      {2, true, true, true, false},  {2, false, false, true, false}, {3, true, true, true, false},
      {3, false, false, true, false}, {1, false, true, true, false},  {4, true, false, true, false},
      {6, true, true, false, true},   {0, true, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode) + (c.keysTouch ? " keys" : ""));
    TEventsLayoutState s = Plain(c.mode);
    s.keysTouch = c.keysTouch;
    const TEventsLayout l = EventsInputLayout(s);
    // Index 4 is input 5: in modes 2 and 3 its flag row follows keysTouch, while mode 1 keeps it
    // and mode 4 never enables it.
    EXPECT_EQ(l.flagRowEnabled[4], c.flagRow5);
    // The key reader never disables input 5's history row.
    EXPECT_EQ(l.historyRowEnabled[4], true);
    EXPECT_EQ(l.keysTouchEnabled, c.enabled);
    EXPECT_EQ(l.keysTouchCleared, c.cleared);
  }
}

// What the connected panel knows: the identification time by input 6 from
// 502.39, output 1 in the dispatcher link from 502.95, and a new-line panel
// keeps only input 1's rows and none of these groups.
TEST(EventsInputLayout, PanelFacts) {
  struct Case {
    int mode;
    std::optional<TPanelIdentity> panel;
    bool identTime;
    char dispatcherShown;
    bool output1;
    const char* inputRows;
  };
  // The minors sit on each side of the limits: 38 and 39 for the identification time in mode 4, 94
  // and 95 for the dispatcher in mode 1.
  const Case cases[] = {
      {4, std::nullopt, true, '0', true, "-11111-"},  {4, Panel(38), false, '0', true, "-11111-"},
      {4, Panel(39), true, '0', true, "-11111-"},     {4, Panel(500), false, '0', true, "-------"},
      {1, std::nullopt, false, '1', false, "-11111-"}, {1, Panel(94), false, '0', true, "-11111-"},
      {1, Panel(95), false, '1', false, "-11111-"},   {1, Panel(500), false, '0', true, "-------"},
      {6, Panel(95), false, '1', false, "--1111-"},   {6, Panel(94), false, '0', true, "--1111-"},
      {6, Panel(500), false, '0', true, "--1111-"},   {5, Panel(95), false, '0', false, "-11111-"},
      {0, Panel(500), false, '-', true, "-------"},   {0, Panel(95), false, '-', true, "-11111-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode) + " panel " + (c.panel ? std::to_string(c.panel->minor) : "none"));
    TEventsLayoutState s = Plain(c.mode);
    s.panel = c.panel;
    const TEventsLayout l = EventsInputLayout(s);
    EXPECT_EQ(l.identTimeShown, c.identTime);
    EXPECT_EQ(Flag(l.dispatcherShown), c.dispatcherShown);
    EXPECT_EQ(l.output1Enabled, c.output1);
    // A new-line panel leaves every input row untouched outside mode 6, while mode 6 keeps its own
    // "--1111-".
    EXPECT_EQ(Rows(l.inputRowShown), c.inputRows);
  }
}

// The key-fob list keeps its choice only while the mode offers the same
// inputs; the buttons show for a chosen input on a panel with the radio module.
TEST(EventsInputLayout, KeyFobList) {
  struct Case {
    const char* what;
    int mode;
    std::vector<int> items;
    int index;
    std::optional<TPanelIdentity> panel;
    bool taken, usable, buttons;
  };
  const Case cases[] = {
      {"same list", 2, {0, 3, 5, 6}, 2, std::nullopt, false, true, true},
      {"same list, nothing chosen", 2, {0, 3, 5, 6}, 0, std::nullopt, false, true, false},
      {"other list", 2, {0, 1, 2, 3, 4, 5, 6}, 2, std::nullopt, true, true, false},
      {"radio module", 1, {0, 1, 2, 3, 4, 5, 6}, 1, RadioPanel(125, 1), false, true, true},
      {"radio module too old", 1, {0, 1, 2, 3, 4, 5, 6}, 1, RadioPanel(124, 1), false, true, false},
      {"radio function off", 1, {0, 1, 2, 3, 4, 5, 6}, 1, RadioPanel(125, 0), false, true, false},
      {"no radio model", 1, {0, 1, 2, 3, 4, 5, 6}, 1, Panel(125), false, true, false},
      {"mode 6 always", 6, {0}, 0, std::nullopt, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TEventsLayoutState s = Plain(c.mode);
    // The stored list, choice and panel decide whether the list is rebuilt and whether the buttons
    // show.
    s.fobItems = c.items;
    s.fobIndex = c.index;
    s.panel = c.panel;
    const TEventsLayout l = EventsInputLayout(s);
    ASSERT_TRUE(l.fob.has_value());
    // Taken means the mode's list differs from the stored one, so the stored choice is dropped;
    // mode 6 always rebuilds it.
    EXPECT_EQ(l.fob->taken, c.taken);
    EXPECT_EQ(l.fob->usable, c.usable);
    // Buttons need both a chosen input and the radio panel, but the "same list" case shows they
    // also appear with no panel known; index 0 chooses nothing.
    EXPECT_EQ(l.fob->buttons, c.buttons);
  }
}

// Mode 6: a delay for every discrete input and for a chosen sabotage input;
// event rows for discrete inputs and the sabotage input only.
TEST(EventsInputLayout, Mode6Table) {
  struct Case {
    std::array<int, 4> purpose;  // inputs 3..6
    int sabotage;
    const char* delays;
    bool sabotageDelay;
    const char* inputRows;
  };
  // A sabotage value s shows input s + 2's row: 1 adds input 3, 4 adds input 6; any nonzero value
  // enables the sabotage delay.
  const Case cases[] = {
      {{1, 1, 1, 1}, 0, "1111", false, "--1111-"}, {{0, 0, 0, 0}, 0, "0000", false, "--0000-"},
      {{0, 1, 1, 0}, 4, "0110", true, "--0111-"},  {{0, 1, 1, 0}, 1, "0110", true, "--1110-"},
      {{0, 0, 0, 0}, 3, "0000", true, "--0010-"},  {{1, 1, 1, 1}, 2, "1111", true, "--1111-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("delays ") + c.delays + " sabotage " + std::to_string(c.sabotage));
    TEventsLayoutState s = Plain(6);
    s.reg6Purpose = c.purpose;
    s.reg6Sabotage = c.sabotage;
    const TEventsLayout l = EventsInputLayout(s);
    ASSERT_TRUE(l.reg6DelayEnabled.has_value());
    std::string delays;
    // Four delay flags, inputs 3 to 6, printed as one string for comparison.
    for (bool on : *l.reg6DelayEnabled) delays += on ? '1' : '0';
    EXPECT_EQ(delays, c.delays);
    EXPECT_EQ(l.reg6SabotageDelayEnabled, c.sabotageDelay);
    EXPECT_EQ(Rows(l.inputRowShown), c.inputRows);
  }
  // Another mode leaves the table as it is.
  TEventsLayoutState s = Plain(1);
  s.reg6Sabotage = 2;
  // Even with a sabotage input set, a mode other than 6 leaves both delay outputs empty.
  EXPECT_FALSE(EventsInputLayout(s).reg6DelayEnabled.has_value());
  EXPECT_FALSE(EventsInputLayout(s).reg6SabotageDelayEnabled.has_value());
}
