// The Events page's field rows, with the exchanges of the rows that no conversion covers.
#include "config/session/page_rows.h"

#include <cmath>

#include "config/session/controller.h"
#include "link/dev_korvant.h"

namespace EventsInput {

namespace {

// The number the text's digits make; a text without digits counts as 0.
long long DigitsValue(const QString& text) {
  // Non-digits are skipped rather than ending the number, so "1a2" reads as 12 and "-5" as 5; a
  // sign never survives.
  QString digits;
  for (QChar c : text)
    if (c.isDigit()) digits += c;
  bool ok = false;
  // Only the first nine digits are kept, so "1234567890" becomes 123456789. When there are no
  // digits, the conversion fails and ok sends the result to 0.
  const long long v = digits.left(9).toLongLong(&ok);
  return ok ? v : 0;
}

QString Clamped(const QString& text, int minimum, int maximum, int width) {
  // Clamps the digits' value into [minimum, maximum] and zero-pads it to width. For example,
  // Clamped("7", 5, 20, 2) gives "07", and "3" gives "05".
  long long v = DigitsValue(text);
  // The comparison runs in long long, so a nine-digit value is clamped without overflow.
  if (v < minimum) v = minimum;
  if (v > maximum) v = maximum;
  // Width only pads and never cuts; every caller's maximum has no more digits than its width.
  return QString("%1").arg(v, width, 10, QChar('0'));
}

}  // namespace

// Me71 keeps 5..20 in two digits, so "" gives "05", its hint, and "25" gives "20".
QString Me71(const QString& text) { return Clamped(text, 5, 20, 2); }
// FeedTime keeps 40..254 in three digits, so "12" gives "040" and "300" gives "254".
QString FeedTime(const QString& text) { return Clamped(text, 40, 254, 3); }
// Ident keeps 20..50 in two digits, so "45" stays "45" and "99" gives "50".
QString Ident(const QString& text) { return Clamped(text, 20, 50, 2); }
// IdentTime keeps 1..255 in three digits, so "0" gives "001" and "10" gives "010".
QString IdentTime(const QString& text) { return Clamped(text, 1, 255, 3); }
// Disound keeps 0..254 in three digits, so an edit without digits shows "000", its hint.
QString Disound(const QString& text) { return Clamped(text, 0, 254, 3); }

QString FeedPause(const QString& text) {
  // Whole seconds before the comma, tenths after it; a blank counts as 0.
  QString t = text;
  // A point also works as the separator because it is turned into a comma before the split.
  t.replace('.', ',');
  // With no separator the whole text is seconds: "3" is 30 tenths and shows as "3,0".
  const qsizetype comma = t.indexOf(',');
  const long long whole = DigitsValue(comma < 0 ? t : t.left(comma));
  // Only the first digit after the comma counts; later digits are dropped, not rounded. For
  // example, "1,25" gives whole 1 and tenth 2, so v is 12 and the result is "1,2".
  const long long tenth = comma < 0 ? 0 : DigitsValue(t.mid(comma + 1, 1));
  long long v = whole * 10 + tenth;
  // Working in tenths keeps the 0,5..4,0 bounds integer checks. Because v never exceeds 40, v / 10
  // is one digit and fits the 9,9 mask.
  if (v < 5) v = 5;
  if (v > 40) v = 40;
  return QString("%1,%2").arg(v / 10).arg(v % 10);
}

// Keeps the digits as typed, leading zeros included, and caps their value: "007" stays "007",
// while "300" and "0300" become "254".
QString Reg6Delay(const QString& text) {
  QString digits;
  for (QChar c : text)
    if (c.isDigit()) digits += c;
  // Unlike the clamped fields, an edit with no digits stays empty instead of becoming 0.
  if (digits.isEmpty()) return digits;
  return DigitsValue(digits) > 254 ? QString("254") : digits;
}

// Parses seconds with either separator and returns them as tenths, so "1,5" becomes 15. It returns
// false for a blank or non-numeric text, for a negative value, and for anything above 25,5.
bool Tenths(const QString& text, int& tenths) {
  QString t = text.trimmed();
  t.replace(',', '.');
  bool ok = false;
  const double v = t.toDouble(&ok);
  // The 25,5 bound keeps the result within 0..255 tenths.
  if (!ok || t.isEmpty() || v < 0 || v > 25.5) return false;
  // Rounded rather than truncated, so a double stored slightly below 1,5 still gives 15.
  tenths = static_cast<int>(std::lround(v * 10));
  return true;
}

}  // namespace EventsInput

namespace {

using namespace fieldkind;

// ---- exchanges of the plain fields ----

template <int Index>
constexpr TPanelAccess AlarmPhone() {
  // Index is the phone's slot in both panel calls; the rows below use 0 for etPhone1 and 1 for
  // etPhone2.
  return {[](TDevKorvant& d, TFieldValue& v) {
            std::string s;
            // A failed read leaves the field's text untouched and reports failure.
            if (!d.ReadAlPhoneItem(s, Index)) return false;
            v.text = QString::fromStdString(s);
            return true;
          },
          [](TDevKorvant& d, const TFieldValue& v) {
            const std::string s = v.text.toStdString();
            // An empty phone is sent as one space, never as an empty string.
            return d.WriteAlPhoneItem(s.empty() ? std::string(" ") : s, Index);
          }};
}

// "feedpause": tenths of a second <-> "0,5".
constexpr TPanelAccess kFeedPause = {
    [](TDevKorvant& d, TFieldValue& v) {
      // The panel keeps tenths of a second, so 5 reads back as "0,5" and 37 as "3,7".
      int32_t n = 0;
      if (!d.ReadFeedPause(n)) return false;
      v.text = QString("%1,%2").arg(n / 10).arg(n % 10);
      return true;
    },
    [](TDevKorvant& d, const TFieldValue& v) {
      int tenths = 0;
      // A text that Tenths rejects is thrown with the text in quotes, for example "\"abc\"", so
      // the write is not attempted and only this field fails.
      if (!EventsInput::Tenths(v.text, tenths)) throw TFieldValueError("\"" + v.text.toStdString() + "\"");
      return d.WriteFeedPause(tenths);
    }};

// "disound": seconds as two hex digits <-> decimal.
constexpr TPanelAccess kDisound = {
    [](TDevKorvant& d, TFieldValue& v) {
      std::string s;
      if (!d.ReadDiSound(s)) return false;
      bool ok = false;
      // The reply is read as hex after trimming, so " 1E" shows as 30.
      const int n = QString::fromStdString(s).trimmed().toInt(&ok, 16);
      if (!ok || s.empty()) return false;  // not hex: the field fails, nothing changes
      v.text = QString::number(n);
      return true;
    },
    [](TDevKorvant& d, const TFieldValue& v) {
      const int n = field::IntOf(v.text, 0, 255);
      // Written as two uppercase hex digits, zero-padded: 30 gives "1E" and 5 gives "05".
      return d.WriteDiSound(QString("%1").arg(n, 2, 16, QChar('0')).toUpper().toStdString());
    }};

// Input n in both event tables: history triggering and restore, flag
// triggering and restore, each check box with its label.
#define KOR_INPUT_ROWS(n, hs, hv, fs, fv, ru, en)                                                            \
  {.control = "cbHS" #n, .kind = kCheck, .group = "RzGroupBox1", .label = hs, .caption = {ru, en}, .hint = "false"}, \
      {.control = "cbHV" #n, .kind = kCheck, .group = "RzGroupBox1", .label = hv, .caption = {ru, en},             \
       .hint = "false"},                                                                                          \
      {.control = "cbFS" #n, .kind = kCheck, .group = "RzGroupBox2", .label = fs, .caption = {ru, en},             \
       .hint = "false"},                                                                                          \
      {.control = "cbFV" #n, .kind = kCheck, .group = "RzGroupBox2", .label = fv, .caption = {ru, en}, .hint = "false"}

// Builds two rows for each of inputs 3..6. The first is the purpose list, which starts on item 1,
// the discrete input. The second is its delay edit, which takes at most three digits and is
// normalised by Reg6Delay. Inputs 1 and 2 have fixed, disabled rows instead.
#define KOR_REG6_ROW(n, ED)                                                                                  \
  {.control = "Reg6CB" #n, .kind = kCombo, .group = "gb6Reg", .label = "lb6In" #n, .caption = {#n, #n},     \
   .items = {"Пассажиропоток\nДискретный вход", "Passenger flow\nDiscrete input"}, .initial = "1"},         \
      {.control = ED, .kind = kEdit, .group = "gb6Reg", .initial = "0", .maxLength = 3,                    \
       .keys = TKeyRule::Digits, .normalize = &EventsInput::Reg6Delay}

// Shared by cb73 and cb74 in both languages. Item i is (i + 2) * 10 seconds, which matches mode
// 7's code of item + 2.
const char* const kSeconds = "20\n30\n40\n50\n60";
// How an alarm reaches a phone.
constexpr TBilingual kAlarmModes = {
    "Номер не используется\nContact ID через цифровой канал GSM\nSMS\n"
    "Голосовой звонок (Сброс тревог по поднятию трубки)",
    "Number is not used\nContact ID via digital GSM channel\nSMS\n"
    "Voice call (alarms reset upon picking up the phone)"};

// Lists the page's rows in table order. Each group row comes before the rows that name it as their
// group. TEventsIo::Field returns the first row with a given control name, so the control names
// used by the exchange must each appear only once. The order of rbBlock3, rbBlock1 and rbBlock2
// does not affect BlockButton, which maps by code.
const TFieldRow kRows[] = {
    // ---- event tables ----
    {.control = "RzGroupBox1", .kind = kGroup, .caption = {"События для записи в историю", "Events for history"}},
    {.control = "lbSrab", .kind = kLabel, .group = "RzGroupBox1", .caption = {"Срабатывание", "Triggering"}},
    {.control = "lbVost", .kind = kLabel, .group = "RzGroupBox1", .caption = {"Восст.", "Restore"}},
    {.control = "RzGroupBox2", .kind = kGroup, .caption = {"События для флагов", "Events for flags"}},
    {.control = "lbSrab2", .kind = kLabel, .group = "RzGroupBox2", .caption = {"Срабатывание", "Triggering"}},
    {.control = "lbVost2", .kind = kLabel, .group = "RzGroupBox2", .caption = {"Восст.", "Restore"}},
    KOR_INPUT_ROWS(1, "lb2", "lb1", "lb13", "Label1", "Вход 1", "Input 1"),
    KOR_INPUT_ROWS(2, "lb4", "lb3", "lb14", "Label2", "Вход 2", "Input 2"),
    KOR_INPUT_ROWS(3, "lb6", "lb5", "lb15", "Label3", "Вход 3", "Input 3"),
    KOR_INPUT_ROWS(4, "lb8", "lb7", "lb16", "Label4", "Вход 4", "Input 4"),
    KOR_INPUT_ROWS(5, "lb10", "lb9", "lb17", "Label5", "Вход 5", "Input 5"),
    KOR_INPUT_ROWS(6, "lbSr2Tr", "lbVost2Tr", "lbSr2Tr2", "lbVost2Tr2", "Вход 6", "Input 6"),
    KOR_INPUT_ROWS(7, "Label6", "Label7", "Label8", "Label9", "Питание", "Power supply"),

    // ---- work modes ----
    {.control = "RzGroupBox3", .kind = kGroup, .caption = {"Режимы", "Modes"}},
    {.control = "RadioButton1", .kind = kRadio, .group = "RzGroupBox3", .label = "lbrb1",
     .caption = {"Режим 1", "Mode 1"}, .hint = "true"},
    {.control = "RadioButton2", .kind = kRadio, .group = "RzGroupBox3", .label = "lbrb2",
     .caption = {"Режим 2", "Mode 2"}, .hint = "false"},
    {.control = "RadioButton3", .kind = kRadio, .group = "RzGroupBox3", .label = "lbrb3",
     .caption = {"Режим 3", "Mode 3"}, .hint = "false", .when = fw::kWorkMode3},
    {.control = "RadioButton4", .kind = kRadio, .group = "RzGroupBox3", .label = "lbrb4",
     .caption = {"Режим 4", "Mode 4"}, .hidden = true, .when = fw::kWorkMode4},
    {.control = "RadioButton5", .kind = kRadio, .group = "RzGroupBox3", .label = "lbrb5",
     .caption = {"Режим 5", "Mode 5"}, .hidden = true, .when = fw::kWorkMode5},
    {.control = "RadioButton6", .kind = kRadio, .group = "RzGroupBox3", .label = "lbrb6",
     .caption = {"Режим 6", "Mode 6"}, .hidden = true, .when = fw::kWorkMode6},
    {.control = "RadioButton7", .kind = kRadio, .group = "RzGroupBox3", .label = "lbrb7",
     .caption = {"Режим 7", "Mode 7"}, .hidden = true, .when = fw::kWorkMode7},
    {.control = "meIdentTime", .kind = kMask, .group = "RzGroupBox3", .label = "lbIdentTime",
     .caption = {"Время идентиф. по 6 входу", "Identification time by 6 input"}, .hint = "010",
     .inputMask = "999;_", .normalize = &EventsInput::IdentTime, .hidden = true, .when = fw::kIdentTime,
     .panel = field::Number<&TDevKorvant::ReadIdent4Time, &TDevKorvant::WriteIdent4Time, 0, 255>()},

    // motion sensor of modes 4 and 5
    {.control = "gbNot7Reg", .kind = kGroup, .group = "RzGroupBox3",
     .caption = {"Параметры датчика перемещения", "Motion sensor parameters"}, .hidden = true},
    {.control = "meFeedTime", .kind = kMask, .group = "gbNot7Reg", .label = "lbFeedTime",
     .caption = {"Время до включения датчика после выключения зажигания",
                 "Time before the sensor is on after the ignition is off"},
     .hint = "040", .inputMask = "999;_", .normalize = &EventsInput::FeedTime,
     .panel = field::Number<&TDevKorvant::ReadFeedTime, &TDevKorvant::WriteFeedTime, 0, 255>()},
    {.control = "meFeedPause", .kind = kMask, .group = "gbNot7Reg", .label = "lbFeedPause",
     .caption = {"Максимальная пауза между импульсами от датчика", "Longest pause between the sensor's pulses"},
     .hint = "0,5", .inputMask = "9,9;_", .normalize = &EventsInput::FeedPause, .panel = kFeedPause},
    {.control = "meIdent", .kind = kMask, .group = "gbNot7Reg", .label = "lbIdent",
     .caption = {"Период идентификации", "Identification period"}, .hint = "30", .inputMask = "99;_",
     .normalize = &EventsInput::Ident},
    {.control = "rgInvers", .kind = kGroup, .group = "gbNot7Reg",
     .caption = {"Инверсия 1 выхода", "Output 1 inversion"}},
    {.control = "rbInvOff", .kind = kRadio, .group = "rgInvers", .label = "lbInvOff",
     .caption = {"Инверсия выключена", "Inversion off"}, .hint = "false"},
    {.control = "rbInvOn", .kind = kRadio, .group = "rgInvers", .label = "lbInvOn",
     .caption = {"Инверсия включена", "Inversion on"}, .hint = "true"},
    {.control = "Label11", .kind = kLabel, .group = "gbNot7Reg"},

    // mode 6 input table
    {.control = "gb6Reg", .kind = kGroup, .group = "RzGroupBox3", .caption = {"Режим 6", "Mode 6"}, .hidden = true},
    {.control = "lb6Input", .kind = kLabel, .group = "gb6Reg", .caption = {"Вход", "Input"}},
    {.control = "lb6Purpose", .kind = kLabel, .group = "gb6Reg", .caption = {"Назначение", "Purpose"}},
    {.control = "lb6Delay", .kind = kLabel, .group = "gb6Reg", .caption = {"Задержка", "Delay"}},
    {.control = "Reg6CB1", .kind = kCombo, .group = "gb6Reg", .label = "lb6In1", .caption = {"1", "1"},
     .items = {"Зажигание", "Ignition"}, .initial = "0", .disabled = true},
    {.control = "Reg6Ed1", .kind = kEdit, .group = "gb6Reg", .initial = "0", .maxLength = 3,
     .keys = TKeyRule::Digits, .normalize = &EventsInput::Reg6Delay, .disabled = true},
    {.control = "Reg6CB2", .kind = kCombo, .group = "gb6Reg", .label = "lb6In2", .caption = {"2", "2"},
     .items = {"Пассажиропоток", "Passenger flow"}, .initial = "0", .disabled = true},
    {.control = "Reg6ED2", .kind = kEdit, .group = "gb6Reg", .initial = "0", .maxLength = 3,
     .keys = TKeyRule::Digits, .normalize = &EventsInput::Reg6Delay, .disabled = true},
    KOR_REG6_ROW(3, "Reg6ED3"),
    KOR_REG6_ROW(4, "Reg6ED4"),
    KOR_REG6_ROW(5, "Reg6ED5"),
    KOR_REG6_ROW(6, "Reg6ED6"),
    {.control = "Reg6SAB", .kind = kCombo, .group = "gb6Reg", .label = "Label23",
     .caption = {"Формировать \"Тревога саботаж\" по входу:", "Raise \"Sabotage alarm\" on input:"},
     .items = {"Не используется\n3 вход\n4 вход\n5 вход\n6 вход", "Not used\nInput 3\nInput 4\nInput 5\nInput 6"},
     .initial = "0"},
    {.control = "Reg6EDSAB", .kind = kEdit, .group = "gb6Reg", .label = "Label24", .caption = {"Задержка", "Delay"},
     .initial = "0", .maxLength = 3, .keys = TKeyRule::Digits, .normalize = &EventsInput::Reg6Delay,
     .disabled = true},
    {.control = "lb6Reg", .kind = kLabel, .group = "RzGroupBox3",
     .caption = {"* вход \"Пассажиропоток\" считает пассажиров и не записывает событий",
                 "* a \"Passenger flow\" input counts passengers and records no events"},
     .hidden = true},

    // motion sensor of mode 7
    {.control = "gb7Reg", .kind = kGroup, .caption = {"Параметры датчика перемещения", "Motion sensor parameters"},
     .hidden = true},
    {.control = "me71", .kind = kMask, .group = "gb7Reg", .label = "lb71",
     .caption = {"Продолжительность сработки датчика", "Sensor triggering duration"}, .hint = "05",
     .inputMask = "99;_", .normalize = &EventsInput::Me71},
    {.control = "me72", .kind = kMask, .group = "gb7Reg", .label = "lb72",
     .caption = {"Максимальная пауза между импульсами от датчика", "Longest pause between the sensor's pulses"},
     .hint = "0,5", .inputMask = "9,9;_", .normalize = &EventsInput::FeedPause, .panel = kFeedPause},
    {.control = "cb73", .kind = kCombo, .group = "gb7Reg", .label = "lb73",
     .caption = {"Период идентификации", "Identification period"}, .items = {kSeconds, kSeconds}, .hint = "0"},
    {.control = "cb74", .kind = kCombo, .group = "gb7Reg", .label = "lb74",
     .caption = {"Время включения выхода 1 в режиме охраны", "Output 1 on-time in guard mode"},
     .items = {kSeconds, kSeconds}, .hint = "0"},
    {.control = "lb7Note", .kind = kLabel, .group = "gb7Reg",
     .caption = {"* на 5 вход подключается датчик перемещения", "* Motion sensor connects to input 5"}},

    // ---- manual outputs ----
    {.control = "gbOut", .kind = kGroup, .caption = {"Управление выходами", "Outputs control"}},
    {.control = "CheckBox1", .kind = kCheck, .group = "gbOut", .label = "lbcb1", .caption = {"Выход 1", "Output 1"},
     .hint = "false"},
    {.control = "CheckBox2", .kind = kCheck, .group = "gbOut", .label = "lbcb2", .caption = {"Выход 2", "Output 2"},
     .hint = "false"},
    {.control = "lbbtnSET", .kind = kLabel, .group = "gbOut", .caption = {"Установить", "Set"}},

    // ---- alarm phones ----
    {.control = "RzGroupBox4", .kind = kGroup,
     .caption = {"Телефоны приёма тревожных сообщений", "Phones for alarm messages reception"}},
    {.control = "etPhone1", .kind = kEdit, .group = "RzGroupBox4", .label = "lbp1", .caption = {"1", "1"},
     .hint = "+79001234567", .maxLength = 30, .panel = AlarmPhone<0>()},
    {.control = "cb1", .kind = kCombo, .group = "RzGroupBox4",
     .items = kAlarmModes,
     .initial = "0", .when = fw::kAlarmLogic},
    {.control = "etPhone2", .kind = kEdit, .group = "RzGroupBox4", .label = "lbp2", .caption = {"2", "2"},
     .hint = "+79001234567", .maxLength = 30, .when = fw::kSecondAlarmPhone, .panel = AlarmPhone<1>()},
    {.control = "cb2", .kind = kCombo, .group = "RzGroupBox4",
     .items = kAlarmModes,
     .initial = "0", .when = fw::kAlarmLogic},
    {.control = "Panel1", .kind = kGroup, .group = "RzGroupBox4", .when = fw::kAlarmLogic},
    {.control = "num1rb1", .kind = kRadio, .group = "Panel1", .caption = {"И", "AND"}, .when = fw::kAlarmLogic},
    {.control = "num1rb2", .kind = kRadio, .group = "Panel1", .caption = {"Или", "OR"}, .initial = "true",
     .when = fw::kAlarmLogic},

    // ---- blocking by output 1 (mode 5) ----
    {.control = "rgBlock", .kind = kGroup, .caption = {"Блокировка по первому выходу", "Blocking by first output"},
     .hidden = true, .when = fw::kWorkMode5},
    {.control = "rbBlock3", .kind = kRadio, .group = "rgBlock", .label = "lbBlock3",
     .caption = {"Авто-режим", "Automatic"}, .hint = "true", .when = fw::kWorkMode5},
    {.control = "rbBlock1", .kind = kRadio, .group = "rgBlock", .label = "lbBlock1", .caption = {"Блокировать", "Block"},
     .hint = "false", .when = fw::kWorkMode5},
    {.control = "rbBlock2", .kind = kRadio, .group = "rgBlock", .label = "lbBlock2",
     .caption = {"Разблокировать", "Unblock"}, .hint = "false", .when = fw::kWorkMode5},

    // ---- output 1 in the dispatcher link ----
    {.control = "gbDisound", .kind = kGroup,
     .caption = {"Работа Выхода 1 (1,6 режим) в дисп. связи", "Output 1 (modes 1, 6) in the dispatcher link"},
     .hidden = true, .when = fw::kDispatcherOutput},
    {.control = "meDisound", .kind = kMask, .group = "gbDisound", .label = "lbDisound1",
     .caption = {"Включение Выхода 1 на время (при организации диспетчерской связи)",
                 "Output 1 on for a time (while a dispatcher link is set up)"},
     .hint = "000", .inputMask = "999;_", .normalize = &EventsInput::Disound, .when = fw::kDispatcherOutput,
     .panel = kDisound},
    {.control = "lbDisound2", .kind = kLabel, .group = "gbDisound", .caption = {"сек", "sec"}},
    {.control = "lbDisound3", .kind = kLabel, .group = "gbDisound",
     .caption = {"0 сек - Выход 1 включен на все время диспетчерской связи",
                 "0 sec - output 1 is on for the whole dispatcher link"}},

    // ---- analog inputs (their items come from the page's texts) ----
    {.control = "RzGroupBox10", .kind = kGroup,
     .caption = {"Режимы работы аналоговых входов", "Analogue inputs operating modes"}, .hidden = true,
     .when = fw::kAnalogInputs},
    {.control = "lbAn1", .kind = kLabel, .group = "RzGroupBox10", .caption = {"Аналоговый вход 1", "Analog input 1"}},
    {.control = "cbAn11", .kind = kCombo, .group = "RzGroupBox10", .hint = "0", .when = fw::kAnalogInputs},
    {.control = "cbAn12", .kind = kCombo, .group = "RzGroupBox10", .hint = "0", .hidden = true,
     .when = fw::kAnalogInputs},
    {.control = "cbAn13", .kind = kCombo, .group = "RzGroupBox10", .hint = "0", .hidden = true,
     .when = fw::kAnalogInputs},
    {.control = "lbAn2", .kind = kLabel, .group = "RzGroupBox10", .caption = {"Аналоговый вход 2", "Analog input 2"}},
    {.control = "cbAn21", .kind = kCombo, .group = "RzGroupBox10", .hint = "0", .when = fw::kAnalogInputs},
    {.control = "cbAn22", .kind = kCombo, .group = "RzGroupBox10", .hint = "0", .hidden = true,
     .when = fw::kAnalogInputs},
    {.control = "cbAn23", .kind = kCombo, .group = "RzGroupBox10", .hint = "0", .hidden = true,
     .when = fw::kAnalogInputs},
    {.control = "lbLegendADT", .kind = kLabel, .group = "RzGroupBox10",
     .caption = {"АДТ - аналоговый датчик топлива", "AFS - analog fuel sensor"}},
    {.control = "lbLegendDRT", .kind = kLabel, .group = "RzGroupBox10",
     .caption = {"ДРТ - датчик расхода топлива", "FCS - fuel consumption sensor"}},
    {.control = "lbLegendCDT", .kind = kLabel, .group = "RzGroupBox10",
     .caption = {"ЧДТ - частотный датчик топлива", "FFS - frequency fuel sensor"}},

    // ---- key fobs of the radio module (the list's items come from the page's texts) ----
    {.control = "RzGroupBox5", .kind = kGroup,
     .caption = {"Настройки модуля RTV (RF - приемопередатчик)", "RTV module settings (RF-transceiver)"},
     .when = fw::kRtvModule},
    {.control = "cbGenTr", .kind = kCombo, .group = "RzGroupBox5", .label = "lbGenTr",
     .caption = {"Генерировать тревогу от брелока по входу", "Raise the key-fob alarm on input"}, .hint = "0",
     .when = fw::kRtvModule},
};

}  // namespace

// Returns a view of the namespace-scope array, so the span stays valid for the program's life and
// lists the rows in the order above.
std::span<const TFieldRow> EventsFields() { return kRows; }
