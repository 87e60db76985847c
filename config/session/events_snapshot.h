#pragma once
// TEventsSnapshot: the Events page's state that a write sends, taken by the
// window on its own thread when the write starts.
#include <array>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "config/session/events_codes.h"
#include "config/session/field_rows.h"
#include "link/dev_korvant.h"

struct TEventsSnapshot {
  std::vector<TFieldValue> values;  // every field row, in table order
  TFlags7 hs{}, hv{}, fs{}, fv{};
  std::array<bool, 7> modes{};      // RadioButton1..7 checked
  bool keysShown = false;           // the Keys page is there
  bool keysTouch = false;           // the Keys page's Touch Memory box
  EventsCodes::TReg6Table reg6;
  int alarm1 = 0, alarm2 = 0;       // cb1, cb2
  bool andLogic = false;
  int block = 0;                    // rbBlock1..3 checked, 0 none
  int layout = 0;                   // analog layout shown
  std::array<int, 3> an1{}, an2{};  // cbAn11..13, cbAn21..23
  int period = -1, onTime = -1;     // cb73, cb74
  int fobInput = 0;                 // the input the key-fob list's selection names

  // A field row's value by its control's name; Fields are the page's bindings
  // in table order, as the values were taken.
  const TFieldValue& Value(const std::vector<TFieldBinding>& Fields, const char* Name) const {
    for (size_t i = 0; i < Fields.size(); ++i)
      if (Fields[i].row->control && std::strcmp(Fields[i].row->control, Name) == 0) return values[i];
    throw std::logic_error(std::string("the Events page has no field ") + Name);
  }
  bool Mode(int m) const { return modes[static_cast<size_t>(m - 1)]; }
  int AnalogItem(int input) const {
    if (layout < 1) return -1;
    return (input == 1 ? an1 : an2)[static_cast<size_t>(layout - 1)];
  }
};
