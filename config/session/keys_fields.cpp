// The Keys page's field rows, with the exchanges of the rows that no conversion covers.
#include "config/session/page_rows.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "config/session/controller.h"
#include "config/session/session_window.h"
#include "config/session/ui_sync.h"
#include "link/dev_korvant.h"
#include "link/shared_texts.h"

namespace {

// The read and the write of the page run with the work-mode check off.
bool BeginUpdate(TFieldContext& ctx) {
  ctx.controller.Window().SetKeysUpdating(true);
  return true;
}

bool EndUpdate(TFieldContext& ctx) {
  ctx.controller.Window().SetKeysUpdating(false);
  return true;
}

// The switch shows what was read, and unchecked when the read failed; a read
// does not colour its label.
bool ReadSwitch(TFieldContext& ctx) {
  bool on = false;
  ctx.controller.Device()->ReadTouchOn(on);
  ctx.controller.Window().PostControlText(ctx.At(ctx.field.row->control), on ? "-1" : "0");
  return true;
}

// "idtm" is written from the box while the box is shown; a panel that keeps
// the word while the box is hidden gets it switched off; other panels are not
// sent it. The result is not shown.
bool WriteKeyHistory(TFieldContext& ctx) {
  bool shown = false;
  UiSync::Call([&] { shown = !ctx.controller.Window().ControlHidden(ctx.At(ctx.field.row->control)); });
  TDevKorvant& device = *ctx.controller.Device();
  if (shown)
    device.WriteIdTm(ctx.value.flag);
  else if (fw::kKeyHistoryWord.Holds(ctx.controller.Identity()))
    device.WriteIdTm(false);
  return true;
}

// Slots are read in order until one fails; the failure is told in a box.
bool ReadKeys(TFieldContext& ctx) {
  TController& c = ctx.controller;
  for (int i = 0; i < KeyRows::kSlots; ++i) {
    std::string code;
    if (!c.Device()->ReadKey(code, i)) {
      c.Window().PostMessage(QString::fromStdString(SharedTexts().strstr30) + " " + QString::number(i + 1));
      break;
    }
    c.Window().PostListRow(ctx.At("lv1"), QString::number(i + 1), {QString::fromStdString(code)});
  }
  return true;
}

// A key code is sixteen hexadecimal digits.
bool IsKeyCode(const QString& Code) {
  if (Code.size() != KeyRows::kKeyLength) return false;
  return std::all_of(Code.begin(), Code.end(), [](QChar c) { return c.unicode() < 128 && std::isxdigit(c.unicode()); });
}

// Every slot is written: the list's codes, then empty slots. Results are not
// shown. A code that is no key code (a settings file may bring one) is not
// sent: that slot fails alone with a memo line, the other slots go on.
bool WriteKeys(TFieldContext& ctx) {
  QStringList codes;
  QString column;
  UiSync::Call([&] {
    codes = ctx.controller.Window().KeyCodes();
    column = ctx.controller.Window().KeyColumnTitle();
  });
  TDevKorvant& device = *ctx.controller.Device();
  for (int i = 0; i < KeyRows::kSlots; ++i) {
    const QString code = i < codes.size() ? codes[i] : QString(KeyRows::kEmptySlot);
    if (!IsKeyCode(code)) {
      ctx.controller.FieldNotWritten(column + " №" + QString::number(i + 1), "\"" + code.toStdString() + "\"");
      continue;
    }
    device.WriteKeySafe(code.toStdString(), i);
  }
  return true;
}

using namespace fieldkind;

const TFieldRow kRows[] = {
    {.control = "RzGroupBox1", .kind = TFieldKind::Group, .caption = {"Ключи", "Keys"}},
    {.control = "updating", .read = &BeginUpdate, .write = &BeginUpdate},
    {.control = "cb", .kind = kCheck, .group = "RzGroupBox1", .label = "lbcb",
     .caption = {"Включить ключи Touch Memory", "Turn on Touch Memory keys"},
     .panel = field::Flag<&TDevKorvant::ReadTouchOn, &TDevKorvant::WriteTouchOn>(), .read = &ReadSwitch},
    {.control = "SaveKeyInHistCB", .kind = kCheck, .group = "RzGroupBox1",
     .caption = {"Записывать ключ в историю", "Write the key into the history"},
     .panel = field::Flag<&TDevKorvant::ReadIdTm, &TDevKorvant::WriteIdTm>(), .write = &WriteKeyHistory},
    {.control = "keys", .read = &ReadKeys, .write = &WriteKeys},  // the list lv1
    {.control = "Label1", .kind = TFieldKind::Label, .group = "RzGroupBox1",
     .caption = {"* Плюс (+) от считывателя подключается ко входу №5, а Минус (-) к общему минусу (-) Корванта.",
                 "* Plus (+) from reader is connected to input №5, and Minus (-) to common minus (-) of Korvant."}},
    {.control = "updated", .read = &EndUpdate, .write = &EndUpdate},
};

}  // namespace

std::span<const TFieldRow> KeysFields() { return kRows; }
