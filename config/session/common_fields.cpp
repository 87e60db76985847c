// The Common page's field rows, with the exchanges of the rows that no conversion covers.
#include "config/session/page_rows.h"

#include "config/session/controller.h"
#include "config/session/session_window.h"
#include "link/dev_korvant.h"

namespace CommonInput {

namespace {
// The text as a decimal number; false when it is none.
bool ToNumber(const QString& text, long long& value) {
  // Parsed from the trimmed text; an empty or blank text counts as no number even if the parse
  // reports success.
  bool ok = false;
  value = text.trimmed().toLongLong(&ok);
  return ok && !text.trimmed().isEmpty();
}
// A number field of one panel byte: above 255 it becomes "255", a text that
// is no number becomes `fallback`.
QString ByteOrFallback(const QString& text, const char* fallback) {
  long long v = 0;
  // Only the upper bound is applied: a negative number, like any other number up to 255, comes
  // back as the original text, spaces included.
  if (!ToNumber(text, v)) return fallback;
  if (v > 255) return "255";
  return text;
}
}  // namespace

QString PIChange(const QString& text) { return ByteOrFallback(text, "1"); }

QString PIKeyUp(const QString& text) {
  long long v = 0;
  // Zero in any spelling ("0", "00") becomes "1"; every other text, numbers or not, is left as
  // typed.
  if (ToNumber(text, v) && v == 0) return "1";
  return text;
}

QString GPSTChange(const QString& text) { return ByteOrFallback(text, "0"); }

QString SafemodonChange(const QString& text) {
  QString t = text;
  // Blanks count as zeros before parsing: " 5" is read as "05", i.e. 5.
  t.replace(' ', '0');
  long long v = 0;
  if (!ToNumber(t, v)) v = 0;
  // Values below 10 (a text that is no number counts as 0) become the minimum "010"; the others
  // are printed with three digits, e.g. 42 as "042".
  if (v < 10) return "010";
  if (v > 255) return "255";
  return QString::asprintf("%.3lld", v);
}

}  // namespace CommonInput

namespace {

using namespace fieldkind;

// The mask edit's digits stand right-aligned: unfilled positions count as
// leading blanks.
QString SafemodonRule(const QString& text) {
  // The mask's placeholders and blanks go first, then the digits are right-aligned to three
  // places: "7__" becomes "  7", then "007", and so "010"; "25_" becomes "025".
  QString t = text;
  t.remove('_');
  t.remove(' ');
  return CommonInput::SafemodonChange(t.rightJustified(3, ' '));
}

// The receiver mode is shown on the GPS page; this page maps it its own way
// (0x00 "Авто", 0x55 "GPS приемник").
bool ReadReceiverMode(TFieldContext& ctx) {
  TController& c = ctx.controller;
  const QString gps = QStringLiteral("formGPS");
  const int32_t mode = c.Device()->ReadDoubleGps();
  // No change is made when the read gives -1 or the GPS page is not in the window; the row still
  // counts as read.
  if (mode == -1 || !c.Window().HasPage(gps)) return true;
  for (const char* label : {"Label2", "Label3", "Label4"}) c.HighlightField(TControlAddress{gps, label}, true);
  // 0x00 picks "g13", 0x55 "g12" and 0xFF "g11"; any other value posts to no button, though the
  // labels are still marked.
  const char* button = mode == 0x00 ? "g13" : mode == 0x55 ? "g12" : mode == 0xFF ? "g11" : nullptr;
  if (button) c.Window().PostControlText({gps, button}, "-1");
  return true;
}

// The rows stand in page order; a row's group names an earlier kGroup row, when names the feature
// the row needs, and panel binds the read and write commands with their allowed range, e.g.
// 0..9999 for the object number whose field takes at most four digits. The last row has no control
// data, only its own read routine.
const TFieldRow kRows[] = {
    {.control = "etObjNum", .kind = kEdit, .label = "lbetObjNum",
     .caption = {"Номер объекта", "Object number"},
     .hint = "0050", .maxLength = 4, .keys = TKeyRule::Digits, .help = 4,
     .panel = field::Number<&TDevKorvant::ReadObject, &TDevKorvant::WriteObject, 0, 9999>()},
    {.control = "etLat", .kind = kEdit, .label = "lbetLat",
     .caption = {"Смещение по широте (рекомендуется 230 соответствует приблизительно 50 метрам) Lat",
                 "Latitude shift (230 recommended, about 50 metres) Lat"},
     .hint = "230", .maxLength = 4, .keys = TKeyRule::Digits, .help = 5,
     .panel = field::Number<&TDevKorvant::ReadLatitude, &TDevKorvant::WriteLatitude, 0, 0xFFFF>()},
    {.control = "etLon", .kind = kEdit, .label = "lbetLon",
     .caption = {"Смещение по долготе (рекомендуется 300 соответствует приблизительно 50 метрам) Lon",
                 "Longitude shift (300 recommended, about 50 metres) Lon"},
     .hint = "300", .maxLength = 4, .keys = TKeyRule::Digits, .help = 6,
     .panel = field::Number<&TDevKorvant::ReadLongitude, &TDevKorvant::WriteLongitude, 0, 0xFFFF>()},
    {.control = "etPI", .kind = kEdit, .label = "lbPI",
     .caption = {"Интервал записи точек \"По времени\" (мин.)", "Interval of \"By time\" points (min.)"},
     .hint = "5", .maxLength = 3, .keys = TKeyRule::Digits, .normalize = &CommonInput::PIChange, .help = 7,
     .when = fw::kRecordInterval,
     .panel = field::Number<&TDevKorvant::ReadTimeFix, &TDevKorvant::WriteTimeFix, 0, 255>()},
    {.control = "csgl", .kind = kCheck, .label = "lsgl", .caption = {"Сглаживание маршрута", "Route smoothing"},
     .hidden = true, .when = fw::kRouteSmoothing,
     .panel = field::Flag<&TDevKorvant::ReadTurn, &TDevKorvant::WriteTurn>()},
    {.control = "RzGroupBox2", .kind = kGroup, .caption = {"Энергосбережение", "Power saving"}},
    {.control = "cb", .kind = kCheck, .group = "RzGroupBox2", .label = "lbcb",
     .caption = {"Отключать GPS модуль в режиме \"Энергосбережения\"",
                 "Switch the GPS module off in power saving mode"},
     .hint = "false", .help = 8, .panel = field::Flag<&TDevKorvant::ReadQSafe, &TDevKorvant::WriteQSafe>()},
    {.control = "cbmodff", .kind = kCheck, .group = "RzGroupBox2", .label = "lbmodff",
     .caption = {"Отключать GSM модем в режиме \"Энергосбережения\"",
                 "Switch the GSM modem off in power saving mode"},
     .hint = "false", .help = 9, .hidden = true, .when = fw::kModemPowerSaving,
     .panel = field::Flag<&TDevKorvant::ReadSafeModOff, &TDevKorvant::WriteSafeModOff>()},
    {.control = "etGPST", .kind = kEdit, .group = "RzGroupBox2", .label = "lbGPST",
     .caption = {"Время отключения GPS модуля/GSM модема в режиме  энергосбережения (сек.)",
                 "Time the GPS module/GSM modem stay off in power saving mode (sec.)"},
     .hint = "300", .maxLength = 3, .keys = TKeyRule::Digits, .normalize = &CommonInput::GPSTChange,
     .panel = field::Number<&TDevKorvant::ReadTimeGps, &TDevKorvant::WriteTimeGps, 0, 255>()},
    {.control = "meSafemodon", .kind = TFieldKind::MaskEdit, .group = "RzGroupBox2", .label = "lbSafemodon",
     .caption = {"Период включения GSM модема после выключения зажигания (мин.) "
                 "(255 - не включать модем до включения зажигания)",
                 "Period of switching the GSM modem on after the ignition is off (min.) "
                 "(255 - not until the ignition is on)"},
     .hint = "010", .inputMask = "999;_", .normalize = &SafemodonRule, .hidden = true,
     .when = fw::kModemPowerSaving,
     .panel = field::Number<&TDevKorvant::ReadSafeModOn, &TDevKorvant::WriteSafeModOn, 0, 255>()},
    {.control = "RzGroupBox3", .kind = kGroup, .group = "RzGroupBox2",
     .caption = {"Напряжение питания", "Supply voltage"}},
    {.control = "rb12", .kind = TFieldKind::RadioPair, .group = "RzGroupBox3", .label = "lb12",
     .caption = {"Напряжение питания 12В", "Supply voltage 12 V"}, .control2 = "rb24", .label2 = "lb24",
     .caption2 = {"Напряжение питания 24В", "Supply voltage 24 V"}, .hint = "true", .hint2 = "false",
     .help = 10, .panel = field::Flag<&TDevKorvant::ReadUSupp, &TDevKorvant::WriteUSupp>()},
    {.control = "RzGroupBox4", .kind = kGroup,
     .caption = {"Подключение внешнего модуля «Глонасс» (КМ-707Д)", "External GLONASS module (КМ-707Д)"},
     .hidden = true, .when = fw::kGlonassModule},
    {.control = "rbGlo1", .kind = TFieldKind::RadioPair, .group = "RzGroupBox4", .label = "lbGlo1",
     .caption = {"Использовать данные NMEA от внутреннего приемника GPS",
                 "Use the NMEA data of the internal GPS receiver"},
     .control2 = "rbGlo2", .label2 = "lbGlo2",
     .caption2 = {"Использовать данные NMEA от внешнего приемника Глонасс/GPS(КМ-707Д) ",
                  "Use the NMEA data of the external GLONASS/GPS receiver (КМ-707Д)"},
     .hint = "true", .when = fw::kGlonassModule,
     .panel = field::Flag<&TDevKorvant::ReadGlonassEnabled, &TDevKorvant::WriteGlonassEnabled>()},
    {.control = "doublgps", .when = fw::kReceiverMode, .read = &ReadReceiverMode},
};

}  // namespace

// The span covers the static array, so it stays valid for the program's lifetime.
std::span<const TFieldRow> CommonFields() { return kRows; }
