// The Flags page's field rows, with the exchanges of the rows that no conversion covers.
#include "config/session/page_rows.h"

#include "config/session/controller.h"
#include "config/session/session_window.h"
#include "link/dev_korvant.h"

namespace {

// A successful read lights the circle of every flag that is set.
bool ReadFlags(TFieldContext& ctx) {
  TFlags8 triggered{}, restored{};
  // A failed read still returns true: no circle changes and nothing else is reported.
  if (!ctx.controller.Device()->ReadMFlag(triggered, restored)) return true;  // nothing shown
  TSessionWindow& window = ctx.controller.Window();
  // Bits 0 to 7 map to controls numbered 1 to 8, so a set bit 2 lights "shs3" (triggered) or
  // "shv3" (restored). A clear bit posts nothing, so a circle that is already lit stays lit.
  for (size_t k = 0; k < 8; ++k) {
    const QString n = QString::number(k + 1);
    if (triggered[k]) window.PostControlText({ctx.field.page, "shs" + n}, "clLime");
    if (restored[k]) window.PostControlText({ctx.field.page, "shv" + n}, "clLime");
  }
  return true;
}

using namespace fieldkind;

// The label rows only carry captions. The last row has no kind and no panel access, and its read
// alone lights the sixteen circles.
const TFieldRow kRows[] = {
    {.control = "GroupBox1", .kind = TFieldKind::Group, .caption = {"Флаги", "Flags"}},
    {.control = "Label2", .kind = kLabel, .group = "GroupBox1",
     .caption = {"Флаги событий (Срабатывание)", "Event flags (Triggering)"}},
    {.control = "Label1", .kind = kLabel, .group = "GroupBox1",
     .caption = {"Флаги событий (Восстановление)", "Event flags (Restore)"}},
    {.control = "Label4", .kind = kLabel, .group = "GroupBox1", .caption = {"Примечание", "Note"}},
    {.control = "Label5", .kind = kLabel, .group = "GroupBox1",
     .caption = {"Срабатывание: для 1 входа - подача '+'", "Triggering: for input 1 - supply '+'"}},
    {.control = "Label7", .kind = kLabel, .group = "GroupBox1",
     .caption = {"для 2,3,4,5,6 - подача '-'", "for 2,3,4,5,6 - supply '-'"}},
    {.control = "Label6", .kind = kLabel, .group = "GroupBox1",
     .caption = {"для питание - исчезновение внешнего питания",
                 "for power supply - disappearance of external power supply"}},
    {.control = "Label8", .kind = kLabel, .group = "GroupBox1",
     .caption = {"Восстановление: для 1 входа - отсутствие '+'", "Restoration: for input 1 - absence of '+'"}},
    {.control = "Label9", .kind = kLabel, .group = "GroupBox1",
     .caption = {"для 2,3,4,5,6 - отсутствие '-'", "for 2,3,4,5,6 - absence of '-'"}},
    {.control = "Label10", .kind = kLabel, .group = "GroupBox1",
     .caption = {"для питание - появление внешнего питания",
                 "for power supply - appearance of external power supply"}},
    {.control = "lbbtnRST", .kind = kLabel, .group = "GroupBox1", .caption = {"Сбросить флаги", "Reset flags"}},
    {.control = "MFLAG", .read = &ReadFlags},  // the circles
};

}  // namespace

// Hands out the whole static table as a span; the rows live as long as the program.
std::span<const TFieldRow> FlagsFields() { return kRows; }
