// The GPRS page's field rows, with the exchanges of the rows that no conversion covers.
#include "config/session/page_rows.h"

#include "config/session/controller.h"
#include "config/session/session_window.h"
#include "config/session/ui_sync.h"
#include "link/dev_korvant.h"

namespace GprsInput {

// Caps a typed port above 65535 at "65535", so "70000" gives "65535". Text that is not a whole
// number, a negative number and any port in range come back unchanged, blanks included, so " 80 "
// stays " 80 ".
QString PortChange(const QString& text) {
  bool ok = false;
  const qlonglong n = text.trimmed().toLongLong(&ok);
  if (ok && n > 65535) return "65535";
  return text;
}

}  // namespace GprsInput

namespace {

using namespace fieldkind;

using GprsRows::kPasswordLength;

// Captions shared by the main and the alternative set.
constexpr TBilingual kPhoneCaption{"Номер телефона GPRS", "GPRS phone number"};
constexpr TBilingual kApnCaption{"Точка доступа в GPRS", "Access point to GPRS"};
constexpr TBilingual kLoginCaption{"Имя пользователя GPRS", "GPRS user name"};
constexpr TBilingual kPasswordCaption{"Пароль пользователя GPRS", "GPRS user password"};
constexpr TBilingual kIpCaption{"IP адрес сервера для GPRS соединения", "IP address for GPRS connection"};
constexpr TBilingual kPortCaption{"Порт сервера для GPRS соединения", "GPRS connection port"};
constexpr TBilingual kDns1Caption{"Адрес первичного DNS сервера", "Primary DNS server address"};
constexpr TBilingual kDns2Caption{"Адрес вторичного DNS сервера", "Secondary DNS server address"};

// Defaults of both sets: the operators' usual dial number and user name, a
// documentation address in place of the monitoring server's, and public DNS
// resolvers.
constexpr const char* kDefaultPhone = "*99#";
// Each default below becomes a row's hint. The phone, access point, login and password defaults
// serve both sets; the first DNS default serves the main set and the second the alternative set.
constexpr const char* kDefaultApn = "internet";
constexpr const char* kDefaultLogin = "internet";
constexpr const char* kDefaultPassword = "limecrag";
constexpr const char* kDefaultServer = "192.0.2.1";
constexpr const char* kDefaultPort = "3055";
constexpr const char* kDefaultDns = "8.8.8.8";
constexpr const char* kDefaultDnsAlternative = "1.1.1.1";

// A port shown as decimal text; port 0 (no port) is an empty field both ways.
template <bool (TDevKorvant::*Read)(int32_t&), bool (TDevKorvant::*Write)(int32_t)>
constexpr TPanelAccess Port() {
  // Read: the panel's number becomes text, with 0 becoming empty, so 3055 gives "3055". Write: an
  // empty or blank box sends 0, and any other text goes through field::IntOf with 0 and 65535. A
  // failed read returns false and leaves the value as it was.
  return {[](TDevKorvant& d, TFieldValue& v) {
            int32_t n = 0;
            if (!(d.*Read)(n)) return false;
            v.text = n == 0 ? QString() : QString::number(n);
            return true;
          },
          [](TDevKorvant& d, const TFieldValue& v) {
            return (d.*Write)(v.text.trimmed().isEmpty() ? 0 : field::IntOf(v.text, 0, 65535));
          }};
}

// A text field of either set.
constexpr TFieldRow TextRow(const char* control, const char* group, const char* label, TBilingual caption,
                            const char* hint, int maxLength, TPanelAccess panel, TFirmwareCondition when,
                            bool hidden = false, int help = 0) {
  // Only the main password row passes help 1, and only the DNS rows pass hidden true; the key rule
  // and the normaliser keep their defaults here.
  return {.control = control, .kind = kEdit, .group = group, .label = label, .caption = caption, .hint = hint,
          .maxLength = maxLength, .help = help, .hidden = hidden, .when = when, .panel = panel};
}

constexpr TFieldRow PortRow(const char* control, const char* group, const char* label, TPanelAccess panel,
                            TFirmwareCondition when) {
  // Port rows take digits only and pass every typed change through PortChange. The caption and
  // hint are the same for both sets, so the alternative port also shows 3055.
  return {.control = control, .kind = kEdit, .group = group, .label = label, .caption = kPortCaption,
          .hint = kDefaultPort, .keys = TKeyRule::Digits, .normalize = &GprsInput::PortChange, .when = when,
          .panel = panel};
}

// A write with a short identification password would lock the panel out of
// its server: the whole page is refused, and the loop waits for the box.
bool RefuseShortPassword(TFieldContext& ctx) {
  TSessionWindow& window = ctx.controller.Window();
  bool refused = false;
  UiSync::Call([&] {
    // The test uses the box's text at the moment of the write, not the value read from the panel.
    // An empty box counts as too short, and the error box is shown in the same call.
    refused = window.ControlText(ctx.At("etPswd")).size() < kPasswordLength;
    if (refused) window.ShowGprsPasswordError();
  });
  // The result is the negation of refused: false when the password was too short.
  return !refused;
}

// The traffic saving word is asked, but its answer is not shown: the box
// stays as cleared and its label says so. The field fails only when the
// panel did not answer.
bool ReadTrafficSaving(TFieldContext& ctx) {
  bool unused = false;
  // The answer lands in unused and is dropped; only whether the panel answered matters.
  const bool answered = ctx.controller.Device()->ReadCashback(unused);
  // The label is posted with false whether or not the panel answered.
  ctx.controller.Window().PostFieldResult(ctx.At(ctx.field.row->label), false);
  // A missing answer is counted under the label's name rather than the box's, and the field still
  // returns true.
  if (!answered) ctx.controller.CountFailedField(ctx.field.page, ctx.field.row->label);
  return true;
}

// The reboot time list starts at FMRstBase minutes; a read always shows the
// first item, which is what the page writes.
bool ReadRestartTime(TFieldContext& ctx) {
  int32_t minutes = 0;
  const bool ok = ctx.controller.Device()->ReadTimeGpRes(minutes);
  // The field is highlighted by the outcome first, and a failed read posts no value.
  ctx.controller.HighlightField(ctx.field, ok);
  if (ok) {
    TFieldValue v;
    // If GprsRestartTimeBase gives 10, the index is 10 - 10 = 0, the "10 minutes" item.
    v.index = 10 - ctx.controller.Window().GprsRestartTimeBase();
    ctx.controller.PostFieldValue(ctx.field, v);
  }
  return true;
}

bool WriteRestartTime(TFieldContext& ctx) {
  // The chosen item index plus the base is sent: index 3 with a base of 10 writes 13.
  const bool ok = ctx.controller.Device()->WriteTimeGpRes(ctx.value.index + ctx.controller.Window().GprsRestartTimeBase());
  ctx.controller.HighlightField(ctx.field, ok);
  return true;
}

QStringList RestartTimeItems(int lang) {
  QStringList items;
  // Eleven items, 10 to 20 minutes; lang 0 gives the Russian word and any other value the English
  // one.
  for (int minutes = 10; minutes <= 20; ++minutes)
    items << QString("%1 %2").arg(minutes).arg(lang == 0 ? "минут" : "minutes");
  return items;
}

// PasswordCheck has only a write and stands second, ahead of every field row. Traffic saving
// starts hidden, and its gate only enables or disables it. The reboot-time box starts disabled.
// The alternative group and the four DNS rows start hidden and need firmware 502.49 and 502.53 or
// later.
const TFieldRow kRows[] = {
    {.control = "GroupBox3", .kind = kGroup, .caption = {"GPRS", "GPRS"}},
    {.control = "PasswordCheck", .write = &RefuseShortPassword},
    {.control = "cbGPRS", .kind = kCheck, .group = "GroupBox3", .label = "lbcb",
     .caption = {"Включен GPRS?", "GPRS ON?"}, .hint = "false",
     .panel = field::Flag<&TDevKorvant::ReadGprsEnabled, &TDevKorvant::WriteGprsEnabled>()},
    {.control = "cbTr", .kind = kCheck, .group = "GroupBox3", .label = "lbTr",
     .caption = {"Экономия трафика", "Traffic saving"}, .hint = "false", .hidden = true,
     .when = fw::kTrafficSaving, .gate = TGateEffect::Enabled,
     .panel = field::Flag<&TDevKorvant::ReadCashback, &TDevKorvant::WriteCashback>(),
     .read = &ReadTrafficSaving},
    TextRow("etGPRSphone", "GroupBox3", "lbetGPRSphone", kPhoneCaption, kDefaultPhone, 20,
            field::Text<&TDevKorvant::ReadGPhone, &TDevKorvant::WriteGPhone>(), Always()),
    TextRow("etAccessPoint", "GroupBox3", "lbetAccessPoint", kApnCaption, kDefaultApn, 20,
            field::Text<&TDevKorvant::ReadGApn, &TDevKorvant::WriteGApn>(), Always()),
    TextRow("etLoginGPRS", "GroupBox3", "lbetLoginGPRS", kLoginCaption, kDefaultLogin, 20,
            field::Text<&TDevKorvant::ReadGprsName, &TDevKorvant::WriteGprsName>(), Always()),
    TextRow("etPswdGPRS", "GroupBox3", "lbetPswdGPRS", kPasswordCaption, kDefaultPassword, 20,
            field::Text<&TDevKorvant::ReadGprsPassword, &TDevKorvant::WriteGprsPassword>(), Always(), false, 1),
    TextRow("etIp", "GroupBox3", "lbetIp", kIpCaption, kDefaultServer, 25,
            field::Text<&TDevKorvant::ReadIpAddress, &TDevKorvant::WriteIpAddress>(), Always()),
    PortRow("etPort", "GroupBox3", "lbetPort", Port<&TDevKorvant::ReadIpPort, &TDevKorvant::WriteIpPort>(), Always()),
    {.control = "etPswd", .kind = kEdit, .group = "GroupBox3", .label = "lbetPswd",
     .caption = {"Пароль для идентификации через GPRS", "Password for identification via GPRS"},
     .hint = "KlopMarz", .maxLength = kPasswordLength, .keys = TKeyRule::LatinDigits,
     .panel = field::Text<&TDevKorvant::ReadServPassword, &TDevKorvant::WriteServPassword>()},
    {.control = "cbMRst", .kind = TFieldKind::Combo, .group = "GroupBox3", .label = "lbMRst",
     .caption = {"Время до перезагрузки модема в режиме GPRS", "Time before modem reboot in GPRS mode"},
     .makeItems = &RestartTimeItems, .hint = "0", .disabled = true, .when = fw::kModemRestartTime,
     .read = &ReadRestartTime, .write = &WriteRestartTime},
    {.control = "GroupBox1", .kind = kGroup, .caption = {"Альтернативные настройки", "Alternative settings"},
     .hidden = true, .when = fw::kAlternativeGprs},
    TextRow("etGPRSphone1", "GroupBox1", "lbetGPRSphone1", kPhoneCaption, kDefaultPhone, 20,
            field::Text<&TDevKorvant::ReadGPhone1, &TDevKorvant::WriteGPhone1>(), fw::kAlternativeGprs),
    TextRow("etAccessPoint1", "GroupBox1", "lbetAccessPoint1", kApnCaption, kDefaultApn, 20,
            field::Text<&TDevKorvant::ReadGApn1, &TDevKorvant::WriteGApn1>(), fw::kAlternativeGprs),
    TextRow("etLoginGPRS1", "GroupBox1", "lbetLoginGPRS1", kLoginCaption, kDefaultLogin, 20,
            field::Text<&TDevKorvant::ReadGprsName1, &TDevKorvant::WriteGprsName1>(), fw::kAlternativeGprs),
    TextRow("etPswdGPRS1", "GroupBox1", "lbetPswdGPRS1", kPasswordCaption, kDefaultPassword, 20,
            field::Text<&TDevKorvant::ReadGprsPassword1, &TDevKorvant::WriteGprsPassword1>(), fw::kAlternativeGprs),
    TextRow("etIp1", "GroupBox1", "lbetIp1", kIpCaption, kDefaultServer, 25,
            field::Text<&TDevKorvant::ReadIpAddress1, &TDevKorvant::WriteIpAddress1>(), fw::kAlternativeGprs),
    PortRow("etPort1", "GroupBox1", "lbetPort1", Port<&TDevKorvant::ReadIpPort1, &TDevKorvant::WriteIpPort1>(),
            fw::kAlternativeGprs),
    // The DNS servers come last in the exchange; each stands in its own set.
    TextRow("etDNSAl11", "GroupBox3", "lbDNSAl11", kDns1Caption, kDefaultDns, 25,
            field::Text<&TDevKorvant::ReadMainDns0, &TDevKorvant::WriteMainDns0>(), fw::kDnsServers, true),
    TextRow("etDNSAl12", "GroupBox3", "lbDNSAl12", kDns2Caption, kDefaultDns, 25,
            field::Text<&TDevKorvant::ReadAltDns0, &TDevKorvant::WriteAltDns0>(), fw::kDnsServers, true),
    TextRow("etDNSAl21", "GroupBox1", "lbDNSAl21", kDns1Caption, kDefaultDnsAlternative, 25,
            field::Text<&TDevKorvant::ReadMainDns1, &TDevKorvant::WriteMainDns1>(), fw::kDnsServers, true),
    TextRow("etDNSAl22", "GroupBox1", "lbDNSAl22", kDns2Caption, kDefaultDnsAlternative, 25,
            field::Text<&TDevKorvant::ReadAltDns1, &TDevKorvant::WriteAltDns1>(), fw::kDnsServers, true),
};

}  // namespace

// Returns the static table as a span, valid for the whole program.
std::span<const TFieldRow> GprsFields() { return kRows; }
