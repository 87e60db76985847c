// The GPS page's field rows, with the exchanges of the rows that no conversion covers.
#include "config/session/page_rows.h"

#include <cstdio>

#include "config/session/controller.h"
#include "config/session/session_window.h"
#include "config/session/ui_sync.h"
#include "link/dev_korvant.h"
#include "link/helpers.h"

namespace GpsInput {

int MinutesOfItem(int Index) { return Index + 2 + (Index >= 47 ? 1 : 0); }

std::string TunFixText(bool RestartOn, int Index) {
  if (!RestartOn) return "FF";
  char text[8];
  std::snprintf(text, sizeof text, "%02X", static_cast<unsigned>(MinutesOfItem(Index) * 60 / 15));
  return text;
}

}  // namespace GpsInput

namespace {

using namespace fieldkind;

constexpr int kMinuteItems = 58;
// The item a "tunfix" read selects, whatever the panel holds: "10 мин".
constexpr int kTunFixReadItem = 8;

QStringList MinuteItems(int Lang) {
  QStringList items;
  for (int i = 0; i < kMinuteItems; ++i)
    items << QString("%1 %2").arg(GpsInput::MinutesOfItem(i)).arg(Lang == 0 ? "мин" : "min");
  return items;
}

// "tunfix": 255 = no restart; any other value checks CheckBox1 and shows
// "10 мин".
bool ReadTunFix(TFieldContext& ctx) {
  TController& c = ctx.controller;
  int32_t value = 0;
  const bool ok = c.Device()->ReadTunFix(value);
  c.HighlightField(ctx.field, ok);
  if (ok) {
    c.Window().PostControlText(ctx.At("CheckBox1"), value != 255 ? "-1" : "0");
    if (value != 255) c.Window().PostControlText(ctx.At("cbTunfix"), QString::number(kTunFixReadItem));
  }
  return true;
}

bool WriteTunFix(TFieldContext& ctx) {
  TController& c = ctx.controller;
  bool restart = false;
  UiSync::Call([&] { restart = c.Window().ControlChecked(ctx.At("CheckBox1")); });
  if (restart && (ctx.value.index < 0 || ctx.value.index >= kMinuteItems)) {
    c.FieldNotWritten(ctx.field, std::to_string(ctx.value.index));
    c.HighlightField(ctx.field, false);
    return true;
  }
  c.HighlightField(ctx.field, c.Device()->WriteTunFix(GpsInput::TunFixText(restart, ctx.value.index)));
  return true;
}

// "gltune" from the set-up buttons: "00" standard settings (lbGSt), "FF"
// access to the receiver (lbGNst).
bool WriteGlTune(TFieldContext& ctx) {
  TController& c = ctx.controller;
  const bool standard = ctx.value.flag;
  const bool ok = c.Device()->WriteGlTune(standard ? "00" : "FF");
  c.HighlightField(ctx.At(standard ? ctx.field.row->label : ctx.field.row->label2), ok);
  return true;
}

// "doublgps" as this page maps it (the Common page maps 0x00 and 0x55 the
// other way round); no label is coloured.
bool ReadReceiverMode(TFieldContext& ctx) {
  const int32_t mode = ctx.controller.Device()->ReadDoubleGps();
  const char* button = mode == 0x00 ? "g12" : mode == 0x55 ? "g13" : mode == 0xFF ? "g11" : nullptr;
  if (button) ctx.controller.Window().PostControlText(ctx.At(button), "-1");
  return true;
}

// The panel takes one fixed line whichever button is checked.
bool WriteReceiverMode(TFieldContext& ctx) {
  TController& c = ctx.controller;
  const bool ok = c.Device()->WriteDoubleGps();
  c.HighlightField(ctx.field.page, {"Label2", "Label3", "Label4"}, ok);
  return true;
}

// The module's set-up choice: a second "gltune" line, "FF" for the default
// settings; no label is coloured.
bool WriteModuleSetup(TFieldContext& ctx) {
  ctx.controller.Device()->WriteSetting(std::string("gltune") + (ctx.value.index == 0 ? "FF" : "00"));
  return true;
}

const TFieldRow kRows[] = {
    {.control = "RzGroupBox1", .kind = kGroup, .caption = {"Настройка GPS приемника", "GPS receiver setup"}},
    {.control = "CheckBox1", .kind = kCheck, .group = "RzGroupBox1",
     .caption = {"Перезагрузка приемника в случаи отсутствия фиксации",
                 "Receiver reboot in case of fixation absence"},
     .hint = "false"},
    {.control = "cbTunfix", .kind = TFieldKind::Combo, .group = "RzGroupBox1", .label = "lbTunfix",
     .caption = {"Время отсутствия фиксации", "Fixation absence time"}, .makeItems = &MinuteItems, .hint = "0",
     .initial = "8", .disabled = true, .read = &ReadTunFix, .write = &WriteTunFix},
    {.control = "rbGSt", .kind = TFieldKind::RadioPair, .group = "RzGroupBox1", .label = "lbGSt",
     .caption = {"ГЛОНАСС настраивается стандартными настройками ", "GLONASS is set up with standard settings"},
     .control2 = "rbGNst", .label2 = "lbGNst",
     .caption2 = {"ГЛОНАСС не настраивается и предоставляет доступ к приемнику",
                  "GLONASS cannot set up and provides access to receiver"},
     .hint = "true", .hint2 = "false", .hidden = true, .write = &WriteGlTune},
    {.control = "cbTsource", .kind = kCheck, .group = "RzGroupBox1", .label = "lbTsource",
     .caption = {"Брать время с сервера через GPRS", "Get time from server via GPRS"}, .hint = "false",
     .hidden = true, .when = fw::kTimeSource, .gate = TGateEffect::None,  // shown as the feature gates say
     .panel = field::Flag<&TDevKorvant::ReadTSource, &TDevKorvant::WriteTSource>()},
    {.control = "RzGroupBox2", .kind = kGroup, .caption = {"Настройка приемника Геос", "Geos receiver setup"},
     .hidden = true},
    {.control = "Edit1", .kind = TFieldKind::Edit, .group = "RzGroupBox2", .label = "Label1",
     .caption = {"Версия прошивки", "Firmware version"}, .initial = "Edit1"},
    {.control = "RzGroupBox5", .kind = kGroup, .caption = {"Режим работы приемника  (модуль G1-G1)"}, .hidden = true,
     .when = fw::kReceiverMode, .gate = TGateEffect::HideWhenNot},
    {.control = "g11", .kind = kRadio, .group = "RzGroupBox5", .label = "Label2", .caption = {"Глонасс приемник"},
     .hint = "true"},
    {.control = "g12", .kind = kRadio, .group = "RzGroupBox5", .label = "Label3", .caption = {"GPS приемник"}},
    {.control = "g13", .kind = kRadio, .group = "RzGroupBox5", .label = "Label4", .caption = {"Авто"}},
    {.control = "cbTunfix2", .kind = TFieldKind::Combo, .group = "RzGroupBox5", .label = "Label5",
     .caption = {"Переключаться на другой приемник в случае отсутствия фиксации более (сек)"},
     .makeItems = &MinuteItems, .hint = "0", .disabled = true},
    {.control = "doublgps", .when = fw::kReceiverMode, .read = &ReadReceiverMode, .write = &WriteReceiverMode},
    {.control = "RzGroupBox6", .kind = kGroup, .caption = {"Глонасс приемник"}, .hidden = true,
     .when = fw::kGlonassReceiver, .gate = TGateEffect::HideWhenNot},
    {.control = "ComboBox1", .kind = TFieldKind::Combo, .group = "RzGroupBox6",
     .items = {"По умолчанию\nИзмененные"}, .initial = "0", .when = fw::kGlonassReceiver,
     .write = &WriteModuleSetup},
    {.control = "RzGroupBox3", .kind = kGroup, .group = "RzGroupBox6", .disabled = true},
    {.control = "CheckBox4", .kind = kCheck, .group = "RzGroupBox3", .caption = {"Экстраполяция включена"},
     .disabled = true},
    {.control = "CheckBox3", .kind = kCheck, .group = "RzGroupBox3", .caption = {"Динамический фильтр используется"},
     .disabled = true},
    {.control = "SpinEdit2", .kind = kSpin, .group = "RzGroupBox3", .label = "Label8",
     .caption = {"Время экстраполяции (сек)"}, .initial = "5", .minimum = 1, .maximum = 5, .disabled = true},
    {.control = "SpinEdit3", .kind = kSpin, .group = "RzGroupBox3", .label = "Label6", .caption = {"Маска по GDOP"},
     .initial = "5", .minimum = 1, .maximum = 1000, .disabled = true},
    {.control = "SpinEdit1", .kind = kSpin, .group = "RzGroupBox3", .label = "Label7",
     .caption = {"Маска по углу места (град)"}, .initial = "5", .minimum = 1, .maximum = 1000, .disabled = true},
};

}  // namespace

std::span<const TFieldRow> GPSFields() { return kRows; }
