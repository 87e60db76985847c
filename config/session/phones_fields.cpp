// The Phones page's field rows, with the exchanges of the rows that no conversion covers.
#include "config/session/page_rows.h"

#include <algorithm>
#include <exception>

#include "config/session/controller.h"
#include "config/session/session_window.h"
#include "config/session/ui_sync.h"
#include "link/dev_korvant.h"
#include "link/dev_korvant_codec.h"

namespace PhonesInput {

QString TimeChange(const QString& text) {
  bool ok = false;
  const qlonglong n = text.trimmed().toLongLong(&ok);
  if (!ok) return QString();
  if (n > 254) return "254";
  if (n == 0) return "1";
  return text;
}

}  // namespace PhonesInput

namespace {

using namespace fieldkind;

// Dispatcher link values of the panel word.
constexpr int32_t kDispOn = 0;
constexpr int32_t kDispOff = 255;

// With no number at all the engineering numbers are switched off, on the page
// as on the panel.
bool WriteEnabled(TFieldContext& ctx) {
  bool noNumbers = false;
  UiSync::Call([&] {
    const QStringList numbers = ctx.controller.Window().PhoneNumbers();
    noNumbers = std::all_of(numbers.begin(), numbers.end(), [](const QString& n) { return n.isEmpty(); });
  });
  bool on = ctx.value.flag;
  if (noNumbers && on) {
    on = false;
    ctx.controller.Window().PostControlText(ctx.At("cbPhones"), "0");
  }
  ctx.controller.HighlightField(ctx.field, ctx.controller.Device()->WriteIngEnabled(on));
  return true;
}

// Engineering number N as a failed field counts by.
QString NumberName(int n) { return QStringLiteral("SG1 %1").arg(n); }

// A number that could not be read stays empty; its row number shows the result.
bool ReadNumbers(TFieldContext& ctx) {
  TSessionWindow& window = ctx.controller.Window();
  for (int i = 0; i < PhoneRows::kNumbers; ++i) {
    std::string number;
    const bool ok = ctx.controller.Device()->ReadIngNumber(i, number);
    if (ok) ctx.controller.Window().PostGridCell(ctx.At("SG1"), QString::fromStdString(number), i + 1, 1);
    UiSync::Call([&] { window.HighlightPhoneNumber(i + 1, ok); });
    if (!ok) ctx.controller.CountFailedField(ctx.field.page, NumberName(i + 1));
  }
  return true;
}

bool WriteNumbers(TFieldContext& ctx) {
  TSessionWindow& window = ctx.controller.Window();
  QStringList numbers;
  UiSync::Call([&] { numbers = window.PhoneNumbers(); });
  for (int i = 0; i < PhoneRows::kNumbers; ++i) {
    const bool ok = ctx.controller.Device()->WriteIngNumber(i, numbers.value(i).toStdString());
    UiSync::Call([&] { window.HighlightPhoneNumber(i + 1, ok); });
    if (!ok) ctx.controller.CountFailedField(ctx.field.page, NumberName(i + 1));
  }
  return true;
}

// "00" permanently on, "FF" off, any other number on for that time. The
// controls then follow the switch, once everything this read posted is on the
// page, also when the read failed or the line broke down.
bool ReadDispatcherLink(TFieldContext& ctx) {
  TController& c = ctx.controller;
  std::exception_ptr error;
  try {
    std::string text;
    int32_t n = 0;
    if (c.Device()->ReadDisp(text) && korcodec::ParseHex(text, n) && n >= 0) {
      if (n == kDispOn) {
        c.Window().PostControlText(ctx.At("rbDispOn"), "-1");
      } else if (n == kDispOff) {
        c.Window().PostControlText(ctx.At("rbDispOff"), "-1");
      } else {
        c.Window().PostControlText(ctx.At("rbDispOnTime"), "-1");
        c.Window().PostControlText(ctx.At("etTime"), QString::number(n));
      }
    }
  } catch (...) {
    error = std::current_exception();
  }
  UiSync::Call([&] {
    c.Window().ApplyQueued();
    c.Window().UpdatePhoneDispatchControls();
  });
  if (error) std::rethrow_exception(error);
  return true;
}

// The mode as the page shows it once what the write posted (the switch turned
// off for want of numbers) is applied.
bool WriteDispatcherLink(TFieldContext& ctx) {
  TController& c = ctx.controller;
  bool on = false, off = false;
  QString time, title;
  UiSync::Call([&] {
    c.Window().ApplyQueued();
    on = c.Window().ControlChecked(ctx.At("rbDispOn"));
    off = c.Window().ControlChecked(ctx.At("rbDispOff"));
    time = c.Window().ControlText(ctx.At("etTime"));
    title = c.Window().ControlText(ctx.At("RzRadioGroup1")).trimmed();
  });
  int32_t value = kDispOff;
  if (on) {
    value = kDispOn;
  } else if (!off) {
    try {
      value = field::IntOf(time, 1, 254);
    } catch (const TFieldValueError& e) {
      c.FieldNotWritten(title, e.what());
      return true;
    }
  }
  c.Device()->WriteDisp(value);
  return true;
}

const TFieldRow kRows[] = {
    {.control = "RzGroupBox1", .kind = TFieldKind::Group,
     .caption = {" Инженерные номера ", " Engineering numbers "}},
    {.control = "cbPhones", .kind = TFieldKind::CheckBox, .group = "RzGroupBox1", .label = "lbPhones",
     .caption = {"Включить инженерные номера", "Turn on engineering numbers"}, .hint = "0",
     .panel = {[](TDevKorvant& d, TFieldValue& v) { return d.ReadIngEnabled(v.flag); }, nullptr},
     .write = &WriteEnabled},
    // The grid of numbers is built by the page.
    {.control = "SG1", .read = &ReadNumbers, .write = &WriteNumbers},
    {.control = "RzRadioGroup1", .kind = TFieldKind::Group, .group = "RzGroupBox1",
     .caption = {"Диспетчерская связь", "Dispatcher communication"}, .when = fw::kDispatcherLink},
    {.control = "rbDispOff", .kind = kRadio, .group = "RzRadioGroup1", .caption = {"Выключена", "Off"},
     .hint = "1", .disabled = true, .when = fw::kDispatcherLink},
    {.control = "rbDispOn", .kind = kRadio, .group = "RzRadioGroup1",
     .caption = {"Включена постоянно", "Permanently On"}, .hint = "0", .disabled = true,
     .when = fw::kDispatcherLink},
    {.control = "rbDispOnTime", .kind = kRadio, .group = "RzRadioGroup1",
     .caption = {"Включена на время", "Temporarily On"}, .hint = "0", .disabled = true,
     .when = fw::kDispatcherLink},
    // The dispatcher link is exchanged with its last control.
    {.control = "etTime", .kind = TFieldKind::Edit, .group = "RzRadioGroup1", .hint = "1", .maxLength = 3,
     .keys = TKeyRule::Digits, .normalize = &PhonesInput::TimeChange, .disabled = true,
     .when = fw::kDispatcherLink, .read = &ReadDispatcherLink, .write = &WriteDispatcherLink},
};

}  // namespace

std::span<const TFieldRow> PhonesFields() { return kRows; }
