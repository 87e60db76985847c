/*
 * Describes the Events page as one table of field rows, from which it builds its controls, binds
 * its typed members and derives its translation table. kRows holds the history and flag groups
 * with four checkboxes per input row, and the modes group with seven radio buttons, the last four
 * hidden at start. BuildFields, EventsTable and EventsFields all read kRows, so a row added there
 * gets a control, captions and a place in the list other code walks.
 */
#include "config/form_events.h"

#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>

#include "config/translation.h"

namespace {

constexpr TFieldKind kCheck = TFieldKind::CheckBox;
constexpr TFieldKind kRadio = TFieldKind::Radio;

// For input row n, this macro makes cbHSn and cbHVn in the history group and cbFSn and cbFVn in
// the flags group, all with one caption. For example, KOR_EVENT_ROW(7, "Питание") gives cbHS7,
// cbHV7, cbFS7 and cbFV7.
#define KOR_EVENT_ROW(n, label)                                                                            \
  {.control = "cbHS" #n, .kind = kCheck, .group = "RzGroupBox1", .caption = {label}, .hint = "false"},     \
      {.control = "cbHV" #n, .kind = kCheck, .group = "RzGroupBox1", .caption = {label}, .hint = "false"}, \
      {.control = "cbFS" #n, .kind = kCheck, .group = "RzGroupBox2", .caption = {label}, .hint = "false"}, \
      {.control = "cbFV" #n, .kind = kCheck, .group = "RzGroupBox2", .caption = {label}, .hint = "false"}

// Each group row comes before the rows that name it as their group. Modes 4 to 7 start hidden, and
// the feature gate table shows them when the firmware offers them.
const TFieldRow kRows[] = {
    {.control = "RzGroupBox1", .kind = TFieldKind::Group,
     .caption = {"События для записи в историю", "Events for history"}},
    {.control = "RzGroupBox2", .kind = TFieldKind::Group, .caption = {"События для флагов", "Events for flags"}},
    KOR_EVENT_ROW(1, "Вход 1"), KOR_EVENT_ROW(2, "Вход 2"), KOR_EVENT_ROW(3, "Вход 3"),
    KOR_EVENT_ROW(4, "Вход 4"), KOR_EVENT_ROW(5, "Вход 5"), KOR_EVENT_ROW(6, "Вход 6"),
    KOR_EVENT_ROW(7, "Питание"),
    {.control = "RzGroupBox3", .kind = TFieldKind::Group, .caption = {"Режимы", "Modes"}},
    {.control = "RadioButton1", .kind = kRadio, .group = "RzGroupBox3", .label = "lbrb1",
     .caption = {"Режим 1", "Mode 1"}, .hint = "true"},
    {.control = "RadioButton2", .kind = kRadio, .group = "RzGroupBox3", .label = "lbrb2",
     .caption = {"Режим 2", "Mode 2"}, .hint = "false"},
    {.control = "RadioButton3", .kind = kRadio, .group = "RzGroupBox3", .label = "lbrb3",
     .caption = {"Режим 3", "Mode 3"}, .hint = "false"},
    {.control = "RadioButton4", .kind = kRadio, .group = "RzGroupBox3", .label = "lbrb4",
     .caption = {"Режим 4", "Mode 4"}, .hidden = true},
    {.control = "RadioButton5", .kind = kRadio, .group = "RzGroupBox3", .label = "lbrb5",
     .caption = {"Режим 5", "Mode 5"}, .hidden = true},
    {.control = "RadioButton6", .kind = kRadio, .group = "RzGroupBox3", .label = "lbrb6",
     .caption = {"Режим 6", "Mode 6"}, .hidden = true},
    {.control = "RadioButton7", .kind = kRadio, .group = "RzGroupBox3", .label = "lbrb7",
     .caption = {"Режим 7", "Mode 7"}, .hidden = true},
};

TTranslationTable EventsTable() {
  return TableFromFields("formEvents", {"Настройки событий, выходов", "Events, outputs setup"}, kRows);
}
TTableRegistrar gEventsTable("formEvents", &EventsTable);

}  // namespace

std::span<const TFieldRow> EventsFields() { return kRows; }

TformEvents::TformEvents(QWidget* owner) : TformIncl("formEvents", owner) {
  setWindowTitle("Настройки событий, выходов");
  BuildFields(*this, kRows);
  // Bind finds the controls BuildFields created by their names, so it must run after BuildFields,
  // and each name must match a row in kRows.
  RadioButton1 = Bind<QRadioButton>("RadioButton1");
  RadioButton2 = Bind<QRadioButton>("RadioButton2");
  RadioButton3 = Bind<QRadioButton>("RadioButton3");
  RadioButton4 = Bind<QRadioButton>("RadioButton4");
  RadioButton5 = Bind<QRadioButton>("RadioButton5");
  RadioButton6 = Bind<QRadioButton>("RadioButton6");
  RadioButton7 = Bind<QRadioButton>("RadioButton7");
  lbrb1 = Bind<QLabel>("lbrb1");
  lbrb2 = Bind<QLabel>("lbrb2");
  lbrb3 = Bind<QLabel>("lbrb3");
  lbrb4 = Bind<QLabel>("lbrb4");
  lbrb5 = Bind<QLabel>("lbrb5");
  lbrb6 = Bind<QLabel>("lbrb6");
  lbrb7 = Bind<QLabel>("lbrb7");
  // Index i holds row i+1, so cbHS[0] is cbHS1.
  for (int i = 0; i < 7; ++i) {
    const QString n = QString::number(i + 1);
    cbHS[i] = Bind<QCheckBox>(("cbHS" + n).toUtf8().constData());
    cbHV[i] = Bind<QCheckBox>(("cbHV" + n).toUtf8().constData());
    cbFS[i] = Bind<QCheckBox>(("cbFS" + n).toUtf8().constData());
    cbFV[i] = Bind<QCheckBox>(("cbFV" + n).toUtf8().constData());
  }
  siLang1 = new TFormTranslator(this, "formEvents", &EventsTable);
  siLang1->Apply();
}

// Row counts from 1 to 7, and any other value is ignored. Row 3, for example, reaches cbFS[2] and
// cbFV[2].
void TformEvents::SetFlagRowEnabled(int Row, bool Enabled) {
  if (Row < 1 || Row > 7) return;
  cbFS[Row - 1]->setEnabled(Enabled);
  cbFV[Row - 1]->setEnabled(Enabled);
}

// This uses the same 1-to-7 row numbering as SetFlagRowEnabled, applied to the history checkboxes.
void TformEvents::SetHistoryRowEnabled(int Row, bool Enabled) {
  if (Row < 1 || Row > 7) return;
  cbHS[Row - 1]->setEnabled(Enabled);
  cbHV[Row - 1]->setEnabled(Enabled);
}

// Returns the position, from 1, of the first checked button in ModeButtons' order, or 0 when none
// of the seven is checked.
int TformEvents::WorkMode() const {
  const auto buttons = ModeButtons();
  for (int i = 0; i < 7; ++i)
    if (buttons[i]->isChecked()) return i + 1;
  return 0;
}
