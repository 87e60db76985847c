// Settings files onto the line: for each page, a file that sets every control
// to another value than its default is imported through the Settings menu while
// a panel is connected; the controls then hold exactly the file's values (save
// for the ones the page recomputes on purpose, each with its reason), and the
// page's Write sends exactly the lines those values give. The tables are
// checked against the pages' field rows and against what the pages save, so a
// new field without a file value here fails the test. Then the same files
// imported over pages that held other values, the Events page in each other
// work mode: the controls and the writes are those of a fresh window.
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QSpinBox>
#include <QTimer>
#include <algorithm>
#include <map>
#include <optional>

#include "config/window/form_events.h"
#include "config/window/form_gprs.h"
#include "config/window/form_gps.h"
#include "config/window/form_keys.h"
#include "config/window/form_phones.h"
#include "config/window/page_fields.h"
#include "kortuner_fixture.h"
#include "platform/codepage.h"
#include "platform/ini_file.h"

namespace {

struct TFileValue {
  const char* key;               // the control (its settings key) or a key of `section`
  const char* value;             // in the file: a text, "1"/"0", an item index
  const char* holds = nullptr;   // what the control holds after the import when the page changes it on purpose
  const char* why = nullptr;     // why it differs; without `holds`: why the file keeps the default
  const char* section = nullptr; // nullptr: the page's own section
};

struct TRoundTrip {
  const char* name;
  TformIncl* (*page)(TformMain&);
  const char* section;
  const char* version;
  const char* typepan;  // the panel's model
  std::vector<TFileValue> values;
  std::vector<std::string> written;  // every line the panel takes during the page's Write
};

// A control's value as the settings file holds it.
QString Normalized(const char* text) {
  const QString t = QString::fromUtf8(text);
  if (t.compare("true", Qt::CaseInsensitive) == 0) return "1";
  if (t.compare("false", Qt::CaseInsensitive) == 0) return "0";
  return t;
}

bool Persisted(TFieldKind kind) {
  switch (kind) {
    case TFieldKind::Edit:
    case TFieldKind::MaskEdit:
    case TFieldKind::CheckBox:
    case TFieldKind::Radio:
    case TFieldKind::RadioPair:
    case TFieldKind::Combo:
    case TFieldKind::SpinEdit:
      return true;
    default:
      return false;
  }
}

// 16 hex digits of a Touch Memory key.
constexpr const char* kKey1 = "01A2B3C4D5E6F708";
constexpr const char* kKey2 = "0123456789ABCDEF";

// The Events page's file for a panel in work mode `mode` (5, 6 or 7): the
// same values but for the mode, and what each mode makes of them.
std::vector<TFileValue> EventsValues(int mode) {
  std::vector<TFileValue> v;
  static const char* const kNames[4][7] = {
      {"cbHS1", "cbHS2", "cbHS3", "cbHS4", "cbHS5", "cbHS6", "cbHS7"},
      {"cbHV1", "cbHV2", "cbHV3", "cbHV4", "cbHV5", "cbHV6", "cbHV7"},
      {"cbFS1", "cbFS2", "cbFS3", "cbFS4", "cbFS5", "cbFS6", "cbFS7"},
      {"cbFV1", "cbFV2", "cbFV3", "cbFV4", "cbFV5", "cbFV6", "cbFV7"}};
  for (const auto& column : kNames)
    for (const char* box : column) v.push_back({box, "1"});
  static const char* const kModes[] = {"RadioButton1", "RadioButton2", "RadioButton3", "RadioButton4",
                                       "RadioButton5", "RadioButton6", "RadioButton7"};
  for (int m = 1; m <= 7; ++m) v.push_back({kModes[m - 1], m == mode ? "1" : "0"});
  const bool mode6 = mode == 6;
  v.insert(v.end(), {
      {"meIdentTime", "020"},
      {"meFeedTime", "100"},
      {"meFeedPause", "2,0", "1,5", "one panel value with me72, which the file sets later"},
      {"meIdent", "40"},
      {"rbInvOff", "1"},
      {"rbInvOn", "0"},
      {"Reg6CB1", "0", nullptr, "input 1 is always the ignition: a list of one item"},
      {"Reg6Ed1", "12"},
      {"Reg6CB2", "0", nullptr, "input 2 always counts passengers: a list of one item"},
      {"Reg6ED2", "13"},
      {"Reg6CB3", "0"},
      {"Reg6ED3", "3"},
      {"Reg6CB4", "1", nullptr, "a discrete input, as the form has it; inputs 3 and 5 count passengers"},
      {"Reg6ED4", "40"},
      {"Reg6CB5", "0"},
      {"Reg6ED5", "5"},
      {"Reg6CB6", "1", nullptr, "a discrete input, as the form has it"},
      {"Reg6ED6", "60"},
      {"Reg6SAB", "3"},  // sabotage on input 5, which counts passengers
      {"Reg6EDSAB", "9"},
      {"me71", "10"},
      {"me72", "1,5"},
      {"cb73", "2"},
      {"cb74", "3"},
      {"CheckBox1", "1", mode == 7 ? nullptr : "0",
       mode == 5 ? "in mode 5 output 1 is the panel's: its box is cleared and disabled"
                 : mode6 ? "output 1 serves the dispatcher link in mode 6: its box is cleared and disabled" : nullptr},
      {"CheckBox2", "1"},
      {"etPhone1", "+79001110001"},
      {"cb1", "2"},
      {"etPhone2", "+79001110002"},
      {"cb2", "3"},
      {"num1rb1", "1"},
      {"num1rb2", "0"},
      {"rbBlock3", "0"},
      {"rbBlock1", "1"},
      {"rbBlock2", "0"},
      {"meDisound", "030"},
      {"cbAn11", "1"},
      {"cbAn12", "2", mode6 ? "0" : nullptr, mode6 ? "mode 6 has no frequency sensor: item 2 falls back to 0" : nullptr},
      {"cbAn13", "3", mode6 ? "0" : nullptr,
       mode6 ? "mode 6 deletes the frequency item, which was selected: the list takes its first item" : nullptr},
      {"cbAn21", "1"},
      {"cbAn22", "1"},
      {"cbAn23", "2"},
      // Mode 5 offers "Отключено", "Вход 5", "Вход 6"; mode 7 "Отключено", "Вход 3", "Вход 6".
      {"cbGenTr", "2", mode6 ? "0" : nullptr, mode6 ? "mode 6 offers no input for the key fobs" : nullptr},
  });
  return v;
}

// The Events page's writes for work mode `mode`, as EventsValues sets it.
std::vector<std::string> EventsWrites(int mode) {
  std::vector<std::string> w = {"+zact7F", "+zren7F", "+flagact7F", "+touchonFF", "+idtmFF"};
  w.push_back("+flagren7F0" + std::to_string(mode - 1));
  // Sabotage delay 9, input 3 passengers, input 4 delay 40, input 5
  // passengers, input 6 delay 60, sabotage on input 5.
  if (mode == 6) w.insert(w.end(), {"+touchonFF", "+reg6set09FF28FF3C05"});
  // SMS to phone 1, a voice call to phone 2, both ("И").
  w.insert(w.end(), {"+alphon0+79001110001", "+alphon1+79001110002", "+allogic1A"});
  if (mode == 5) w.insert(w.end(), {"+feedtime64", "+feedpause0F", "+init5regim28FF", "+bsettings01"});
  // A pulse sensor on input 2; a frequency sensor on input 1 but in mode 6.
  w.insert(w.end(), {"+sensflow0F", mode == 6 ? "+freqsensFF" : "+freqsens00"});
  if (mode == 7) w.insert(w.end(), {"+reg7set040A05", "+feedpause0F"});
  if (mode == 6) w.push_back("+disound1E");
  // Averaging over a minute unless a list shows item 0; the key fobs on input 6.
  w.insert(w.end(), {mode == 6 ? "+algfuelFF" : "+algfuel00", mode == 6 ? "+rtvflagFF" : "+rtvflagDF"});
  return w;
}

const TRoundTrip kCases[] = {
    {"Common",
     [](TformMain& w) -> TformIncl* { return w.formCommon; },
     "formCommon",
     "REV 07.502.031",  // the one firmware that has the GLONASS module's switch
     "3A",
     {{"etObjNum", "1234"},
      {"etLat", "120"},
      {"etLon", "150"},
      {"etPI", "10"},
      {"csgl", "1"},
      {"cb", "1"},
      {"cbmodff", "1"},
      {"etGPST", "100"},
      {"meSafemodon", "120"},
      {"rb12", "0"},
      {"rb24", "1"},
      {"rbGlo1", "0"},
      {"rbGlo2", "1"}},
     {"+object1234", "+latit0078", "+longit0096", "+timefix0A", "+turn00", "+qsafe00", "+safemodoff00",
      "+timegps64", "+safemodon78", "+usupp00", "+glonena00"}},

    {"GPRS",
     [](TformMain& w) -> TformIncl* { return w.formGPRS; },
     "formGPRS",
     "REV 07.502.146",
     "3A",
     {{"cbGPRS", "1"},
      {"cbTr", "1"},
      {"etGPRSphone", "*98#"},
      {"etAccessPoint", "apn.example"},
      {"etLoginGPRS", "user-one"},
      {"etPswdGPRS", "Secret 1"},
      {"etIp", "203.0.113.7"},
      {"etPort", "4000"},
      {"etPswd", "Zx12Cv34"},
      {"cbMRst", "5"},
      {"etGPRSphone1", "*97#"},
      {"etAccessPoint1", "apn2.example"},
      {"etLoginGPRS1", "user-two"},
      {"etPswdGPRS1", "Secret 2"},
      {"etIp1", "198.51.100.9"},
      {"etPort1", "5000"},
      {"etDNSAl11", "9.9.9.9"},
      {"etDNSAl12", "149.112.112.112"},
      {"etDNSAl21", "208.67.222.222"},
      {"etDNSAl22", "208.67.220.220"}},
     {"+gprsena00", "+cashback00", "+gphone*98#", "+GAPNapn.example", "+gprsnameuser-one", "+gprspswdSecret 1",
      "+IPadr203.0.113.7", "+IPport4000", "+servpswdZx12Cv34", "+timegpres0F", "+gphon1*97#",
      "+GAP1apn2.example", "+gprsnam1user-two", "+gprspsw1Secret 2", "+IPad1198.51.100.9", "+IPpor15000",
      "+maindns09.9.9.9", "+altdns0149.112.112.112", "+maindns1208.67.222.222", "+altdns1208.67.220.220"}},

    // The file of the fault report: "10 мин" restart time and a switch time of
    // item 3; the switch time's list must not change the restart time.
    {"GPS",
     [](TformMain& w) -> TformIncl* { return w.formGPS; },
     "formGPS",
     "REV 07.502.146",
     "39",  // model 3: hardware type 51, the GLONASS receiver's second "gltune"
     {{"CheckBox1", "1"},
      {"cbTunfix", "8"},
      {"rbGSt", "0"},
      {"rbGNst", "1"},
      {"cbTsource", "1"},
      {"Edit1", "v2.1"},
      {"g11", "0"},
      {"g12", "0"},
      {"g13", "1"},
      {"cbTunfix2", "3"},
      {"ComboBox1", "1"},
      {"CheckBox4", "1"},
      {"CheckBox3", "1"},
      {"SpinEdit2", "3"},
      {"SpinEdit3", "9"},
      {"SpinEdit1", "7"}},
     {"+tunfix28", "+gltuneFF", "+tsource00", "+doublgpsFF", "+gltune00"}},

    {"Phones",
     [](TformMain& w) -> TformIncl* { return w.formPhones; },
     "formPhones",
     "REV 07.502.146",
     "3A",
     {{"cbPhones", "1"},
      {"rbDispOff", "0"},
      {"rbDispOn", "0"},
      {"rbDispOnTime", "1"},
      {"etTime", "30"},
      {"EnPhone1", "+79001110001", nullptr, nullptr, "EnPhones"},
      {"EnPhone2", "+79001110002", nullptr, nullptr, "EnPhones"},
      {"EnPhone3", "+79001110003", nullptr, nullptr, "EnPhones"},
      {"EnPhone4", "+79001110004", nullptr, nullptr, "EnPhones"},
      {"EnPhone5", "+79001110005", nullptr, nullptr, "EnPhones"},
      {"EnPhone6", "+79001110006", nullptr, nullptr, "EnPhones"},
      {"EnPhone7", "+79001110007", nullptr, nullptr, "EnPhones"},
      {"EnPhone8", "+79001110008", nullptr, nullptr, "EnPhones"},
      {"EnPhone9", "+79001110009", nullptr, nullptr, "EnPhones"},
      {"EnPhone10", "+79001110010", nullptr, nullptr, "EnPhones"}},
     {"+enaing00", "+ing0+79001110001", "+ing1+79001110002", "+ing2+79001110003",
      "+ing3+79001110004", "+ing4+79001110005", "+ing5+79001110006", "+ing6+79001110007",
      "+ing7+79001110008", "+ing8+79001110009", "+ing9+79001110010", "+disp1E"}},

    {"Keys",
     [](TformMain& w) -> TformIncl* { return w.formKeys; },
     "formKeys",
     "REV 07.502.146",
     "3A",
     {{"cb", "1"},
      {"SaveKeyInHistCB", "1"},
      {"KeysN", "2", nullptr, nullptr, "Keys"},
      {"KeyN1", kKey1, nullptr, nullptr, "Keys"},
      {"KeyN2", kKey2, nullptr, nullptr, "Keys"}},
     {"+touchon00", "+idtm00", std::string("+keysafe0") + kKey1, std::string("+keysafe1") + kKey2,
      "+keysafe2FFFFFFFFFFFFFFFF", "+keysafe3FFFFFFFFFFFFFFFF", "+keysafe4FFFFFFFFFFFFFFFF"}},

    {"Events_mode5", [](TformMain& w) -> TformIncl* { return w.formEvents; }, "formEvents", "REV 07.502.146",
     "3F", EventsValues(5), EventsWrites(5)},
    {"Events_mode6", [](TformMain& w) -> TformIncl* { return w.formEvents; }, "formEvents", "REV 07.502.146",
     "3F", EventsValues(6), EventsWrites(6)},
    {"Events_mode7", [](TformMain& w) -> TformIncl* { return w.formEvents; }, "formEvents", "REV 07.502.146",
     "3F", EventsValues(7), EventsWrites(7)},
};

// What a field row's control (or its second button) holds, as the settings
// file writes it; nullopt for a key no row names.
std::optional<std::string> Held(const TformIncl& page, const std::string& key) {
  for (const TFieldBinding& f : page.Fields()) {
    if (!Persisted(f.row->kind)) continue;
    const bool second = f.row->control2 && key == f.row->control2;
    if (key != f.row->control && !second) continue;
    const TFieldValue v = ControlValue(f);
    switch (f.row->kind) {
      case TFieldKind::Combo: return std::to_string(v.index);
      case TFieldKind::CheckBox:
      case TFieldKind::Radio: return v.flag ? "1" : "0";
      case TFieldKind::RadioPair: return v.flag != second ? "1" : "0";
      default: return v.text.toStdString();
    }
  }
  return std::nullopt;
}

// One key of a settings file.
struct TEntry {
  std::string section, key, value;
};
using TEntries = std::vector<TEntry>;

TEntries Entries(const char* section, const std::vector<TFileValue>& values) {
  TEntries out;
  for (const TFileValue& v : values) out.push_back({v.section ? v.section : section, v.key, v.value});
  return out;
}

// The file's text, a section opened wherever the section changes.
std::string IniText(const TEntries& entries) {
  std::string text;
  std::string section;
  for (const TEntry& e : entries) {
    if (e.section != section) text += "[" + (section = e.section) + "]\r\n";
    text += e.key + "=" + e.value + "\r\n";
  }
  return text;
}

void WriteIni(const QString& path, const TEntries& entries) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(Utf8ToCp1251(IniText(entries)).c_str());
}

}  // namespace

class SettingsFileTest : public KortunerTest {
 protected:
  // A window connected to a panel of this firmware and model.
  void ConnectWindow(const char* version, const char* typepan) {
    panel_->SetVersion(version);
    panel_->SetTypePan(typepan);
    CreateWindow();
    Connect();
    ASSERT_TRUE(WaitUntil([this] { return Connected(); }));
  }
  // Imports the file through the Settings menu, as a user does.
  // A window connected to a panel of this firmware and model, showing its
  // page, that has imported the file `file` written to `path`.
  void OpenWithFile(const char* version, const char* typepan, TformIncl* (*page)(TformMain&), const QString& path,
                    const TEntries& file) {
    ConnectWindow(version, typepan);
    window_->ShowPage(page(*window_));
    ASSERT_TRUE(WaitIdleLoop());
    WriteIni(path, file);
    Import(path);
  }
  // Writes the page shown; every line the panel took meanwhile.
  std::vector<std::string> WriteShown() {
    const size_t before = LineCount();
    window_->tbtnWrite->trigger();
    EXPECT_TRUE(WaitIdleLoop());
    return Lines(before);
  }
  void Import(const QString& path) {
    bool answered = false;
    QTimer driver;
    driver.setInterval(10);
    QObject::connect(&driver, &QTimer::timeout, [&] {
      auto* dlg = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (!dlg || answered) return;
      answered = true;
      if (auto* name = dlg->findChild<QLineEdit*>("fileNameEdit")) name->setText(path);
      QTimer::singleShot(0, dlg, [dlg] { static_cast<QDialog*>(dlg)->accept(); });
    });
    driver.start();
    window_->mnuLoad->trigger();
    driver.stop();
    ASSERT_TRUE(answered);
  }
};

class SettingsRoundTrip : public SettingsFileTest, public ::testing::WithParamInterface<TRoundTrip> {};

TEST_P(SettingsRoundTrip, EveryControlFromTheFileOntoTheLine) {
  const TRoundTrip& c = GetParam();
  ConnectWindow(c.version, c.typepan);
  TformIncl* page = c.page(*window_);
  window_->ShowPage(page);
  ASSERT_TRUE(WaitIdleLoop());

  auto inPage = [&](const TFileValue& v) { return v.section == nullptr; };
  auto find = [&](const QString& key) -> const TFileValue* {
    for (const TFileValue& v : c.values)
      if (inPage(v) && key == v.key) return &v;
    return nullptr;
  };

  // Every field row the file keeps has a value here, other than its default
  // (a radio button of a group may keep its default: one of them is on).
  for (const TFieldBinding& f : page->Fields()) {
    if (!Persisted(f.row->kind)) continue;
    const std::pair<const char*, const char*> keys[] = {{f.row->control, f.row->hint},
                                                        {f.row->control2, f.row->hint2}};
    for (const auto& [key, hint] : keys) {
      if (!key) continue;
      const TFileValue* v = find(key);
      EXPECT_NE(v, nullptr) << "no file value for " << key;
      const bool radio = f.row->kind == TFieldKind::Radio || f.row->kind == TFieldKind::RadioPair;
      const char* def = hint ? hint : f.row->initial;
      if (v && def && !radio && !v->why) {
        EXPECT_NE(Normalized(v->value), Normalized(def)) << key << " is its default";
      }
    }
  }
  // And so has every key the page saves in its section.
  TIniFile saved;
  page->SaveSettings(saved);
  for (const std::string& key : saved.ReadSection(c.section))
    EXPECT_NE(find(QString::fromStdString(key)), nullptr) << "the page saves " << key << ", the file has no value";

  const QString path = folder_.path() + "/roundtrip.ini";
  WriteIni(path, Entries(c.section, c.values));
  Import(path);

  // The controls hold the file's values; the page's other sections (key
  // codes, engineering numbers) are checked as the page saves them.
  TIniFile after;
  page->SaveSettings(after);
  for (const TFileValue& v : c.values) {
    const std::string s = v.section ? v.section : c.section;
    const std::optional<std::string> held = v.section ? std::nullopt : Held(*page, v.key);
    EXPECT_EQ(held ? *held : after.ReadString(s, v.key, "<none>"), v.holds ? v.holds : v.value)
        << s << "." << v.key << (v.why ? std::string(" (") + v.why + ")" : std::string());
  }

  const size_t before = LineCount();
  window_->tbtnWrite->trigger();
  ASSERT_TRUE(WaitIdleLoop());
  EXPECT_EQ(Lines(before), c.written);
}

INSTANTIATE_TEST_SUITE_P(Pages, SettingsRoundTrip, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<TRoundTrip>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- the state before

// A file gives the same controls and the same writes whatever the pages held
// before it: the state a window's pages show is taken control by control and
// compared with that of a fresh window loading the same file.

namespace {

using TState = std::map<std::string, std::string>;

// What the window's pages show: every named control of every page with its
// value (a list with its items), whether its page shows it and whether it can
// be used; and the lists no control holds (key codes, engineering numbers).
TState PagesState(TformMain& window) {
  TState state;
  for (const TformMain::TPage& p : window.Pages()) {
    TformIncl* page = p.page;
    for (QObject* o : FormControls(page)) {
      auto* c = static_cast<QWidget*>(o);
      std::string s;
      if (auto* combo = qobject_cast<QComboBox*>(c)) {
        QStringList items;
        for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
        s = "item " + std::to_string(combo->currentIndex()) + " of " + items.join(" | ").toStdString();
      } else if (auto* button = qobject_cast<QAbstractButton*>(c); button && button->isCheckable()) {
        s = button->isChecked() ? "checked" : "unchecked";
      } else if (auto* edit = qobject_cast<QLineEdit*>(c)) {
        s = "\"" + edit->text().toStdString() + "\"";
      } else if (auto* spin = qobject_cast<QSpinBox*>(c)) {
        s = std::to_string(spin->value());
      } else if (auto* label = qobject_cast<QLabel*>(c)) {
        s = "\"" + label->text().toStdString() + "\"";
      }
      s += c->isVisibleTo(page) ? ", shown" : ", hidden";
      if (!c->isEnabled()) s += ", disabled";
      state[page->objectName().toStdString() + "." + o->objectName().toStdString()] = s;
    }
  }
  state["formKeys.(key codes)"] = window.formKeys->KeyCodes().join(" ").toStdString();
  state["formPhones.(numbers)"] = window.formPhones->Numbers().join(" ").toStdString();
  return state;
}

void ExpectSameState(const TState& fresh, const TState& got, const std::string& how) {
  EXPECT_EQ(got.size(), fresh.size()) << how;
  for (const auto& [control, value] : fresh) {
    const auto it = got.find(control);
    EXPECT_TRUE(it != got.end() && it->second == value)
        << how << ": " << control << " is " << (it == got.end() ? "missing" : it->second) << ", in a fresh window "
        << value;
  }
}

// Other values for the same keys, for the state before the file: check boxes
// and radio buttons the other way, the next item of each list, other texts,
// one other key code, the engineering numbers backwards.
TEntries OtherEntries(TformMain& window, const TEntries& entries) {
  TEntries out;
  for (TEntry e : entries) {
    if (e.section == "Keys") {
      e.value = e.key == "KeysN" ? "1" : "FEDCBA9876543210";
    } else if (e.section == "EnPhones") {
      std::reverse(e.value.begin(), e.value.end());
    } else {
      for (const TformMain::TPage& p : window.Pages()) {
        if (p.page->objectName().toStdString() != e.section) continue;
        for (const TFieldBinding& f : p.page->Fields()) {
          if (e.key != f.row->control && !(f.row->control2 && e.key == f.row->control2)) continue;
          switch (f.row->kind) {
            case TFieldKind::CheckBox:
            case TFieldKind::Radio:
            case TFieldKind::RadioPair:
              e.value = e.value == "1" ? "0" : "1";
              break;
            case TFieldKind::Combo: {
              const int count = std::max(static_cast<QComboBox*>(f.control)->count(), 1);
              e.value = std::to_string((std::stoi(e.value) + 1) % count);
              break;
            }
            case TFieldKind::SpinEdit:
              e.value = e.value == "2" ? "3" : "2";
              break;
            default:
              e.value = e.value == "8" ? "9" : "8";
              break;
          }
        }
      }
    }
    out.push_back(e);
  }
  return out;
}

void Set(TEntries& entries, const std::string& key, const std::string& value) {
  for (TEntry& e : entries)
    if (e.key == key) e.value = value;
}

// The Events page's file in work mode `mode`, the key fobs on the item
// `fobIndex` of that mode's list.
TEntries EventsEntries(int mode, int fobIndex) {
  TEntries e = Entries("formEvents", EventsValues(mode));
  Set(e, "cbGenTr", std::to_string(fobIndex));
  return e;
}

// The Events page in work mode `mode`, its key fobs on the last input its list offers.
void SetMode(TEntries& entries, int mode) {
  static const int kFobItems[7] = {7, 4, 5, 2, 3, 1, 3};  // "Отключено" and the inputs of modes 1..7
  for (int m = 1; m <= 7; ++m) Set(entries, "RadioButton" + std::to_string(m), m == mode ? "1" : "0");
  Set(entries, "cbGenTr", std::to_string(kFobItems[mode - 1] - 1));
}

}  // namespace

// Each page's file onto a page that held other values: what a fresh window
// connected to the same panel gets from it, and the same writes.
TEST_P(SettingsRoundTrip, OtherValuesBeforeTheFileChangeNothing) {
  const TRoundTrip& c = GetParam();
  const TEntries file = Entries(c.section, c.values);
  const QString path = folder_.path() + "/file.ini";
  OpenWithFile(c.version, c.typepan, c.page, path, file);
  const TState fresh = PagesState(*window_);

  const QString otherPath = folder_.path() + "/other.ini";
  WriteIni(otherPath, OtherEntries(*window_, file));
  Import(otherPath);
  Import(path);
  ExpectSameState(fresh, PagesState(*window_), "after other values");
  EXPECT_EQ(WriteShown(), c.written);
}

// The Events page of a model 2 panel from 502.125 (every work mode, the key
// fobs written) gets a file in one work mode while it shows each other one:
// the same controls as a fresh window connected to that panel gets from the
// file, and the same writes.
struct TModeFile {
  int mode;
  int fobIndex;         // the key fobs' item in the mode's list
  const char* rtvflag;  // what the write sends for it
};

class EventsModeImport : public SettingsFileTest, public ::testing::WithParamInterface<TModeFile> {};

TEST_P(EventsModeImport, EveryEarlierModeGivesWhatAFreshWindowGives) {
  const TModeFile& c = GetParam();
  const TEntries file = EventsEntries(c.mode, c.fobIndex);
  const QString path = folder_.path() + "/file.ini";
  OpenWithFile("REV 07.502.125", "3F", [](TformMain& w) -> TformIncl* { return w.formEvents; }, path, file);
  TformEvents* page = window_->formEvents;
  const TState fresh = PagesState(*window_);
  ASSERT_EQ(page->WorkMode(), c.mode);
  const std::vector<std::string> written = WriteShown();
  EXPECT_EQ(std::count(written.begin(), written.end(), std::string(c.rtvflag)), 1);

  const QString otherPath = folder_.path() + "/other.ini";
  for (int from = 1; from <= 7; ++from) {
    if (from == c.mode) continue;
    const std::string how = "mode " + std::to_string(from) + " before";
    TEntries other = OtherEntries(*window_, file);
    SetMode(other, from);
    WriteIni(otherPath, other);
    Import(otherPath);
    ASSERT_EQ(page->WorkMode(), from) << how;

    Import(path);
    ExpectSameState(fresh, PagesState(*window_), how);
    EXPECT_EQ(WriteShown(), written) << how;
  }
}

// Mode 1: "Вход 5" of "Отключено", "Вход 1".."Вход 6"; mode 2: "Вход 5" of
// "Отключено", "Вход 3", "Вход 5", "Вход 6"; mode 3 adds "Вход 2"; mode 4
// offers "Вход 3"; mode 5 "Вход 5", "Вход 6"; mode 6 no input; mode 7 "Вход 3", "Вход 6".
INSTANTIATE_TEST_SUITE_P(Modes, EventsModeImport,
                         ::testing::Values(TModeFile{1, 5, "+rtvflagEF"}, TModeFile{2, 2, "+rtvflagEF"},
                                           TModeFile{3, 3, "+rtvflagEF"}, TModeFile{4, 1, "+rtvflagF7"},
                                           TModeFile{5, 1, "+rtvflagEF"}, TModeFile{6, 0, "+rtvflagFF"},
                                           TModeFile{7, 2, "+rtvflagDF"}),
                         [](const ::testing::TestParamInfo<TModeFile>& info) {
                           return "Mode" + std::to_string(info.param.mode);
                         });

// A settings file of every page imported into a window that started from
// other values gives what a window that loads the file at start gives, and
// the same Write all. Without a panel the work modes from 4 on are hidden, so
// these are the modes a window shows before its first connection.
class StartOrImport : public SettingsFileTest, public ::testing::WithParamInterface<TModeFile> {
 protected:
  QString IniPath() const { return folder_.path() + "/current.ini"; }

  // Every page's file, the Events page in the case's work mode.
  static TEntries EveryPage(const TModeFile& c) {
    TEntries all;
    for (const TRoundTrip& r : kCases)
      if (std::string(r.section) != "formEvents") {
        const TEntries e = Entries(r.section, r.values);
        all.insert(all.end(), e.begin(), e.end());
      }
    const TEntries events = EventsEntries(c.mode, c.fobIndex);
    all.insert(all.end(), events.begin(), events.end());
    return all;
  }

  std::vector<std::string> ConnectAndWriteAll() {
    Connect();
    EXPECT_TRUE(WaitUntil([this] { return Connected(); }));
    EXPECT_TRUE(WaitIdleLoop());
    const size_t before = LineCount();
    window_->tbtnWriteAll->trigger();
    EXPECT_TRUE(WaitIdleLoop());
    return Lines(before);
  }
};

TEST_P(StartOrImport, ImportGivesWhatLoadingAtStartGives) {
  const TModeFile& c = GetParam();
  panel_->SetVersion("REV 07.502.125");
  panel_->SetTypePan("3F");
  const TEntries file = EveryPage(c);
  WriteIni(IniPath(), file);
  CreateWindow();
  ASSERT_EQ(window_->formEvents->WorkMode(), c.mode);
  const TState atStart = PagesState(*window_);
  const TEntries otherBase = OtherEntries(*window_, file);
  const std::vector<std::string> written = ConnectAndWriteAll();
  EXPECT_EQ(std::count(written.begin(), written.end(), std::string(c.rtvflag)), 1);
  const TState atStartConnected = PagesState(*window_);
  window_.reset();

  const QString path = folder_.path() + "/file.ini";
  WriteIni(path, file);
  for (int from = 1; from <= 3; ++from) {
    if (from == c.mode) continue;
    const std::string how = "mode " + std::to_string(from) + " and other values at start";
    TEntries other = otherBase;
    SetMode(other, from);
    WriteIni(IniPath(), other);
    CreateWindow();
    ASSERT_EQ(window_->formEvents->WorkMode(), from) << how;
    Import(path);
    ExpectSameState(atStart, PagesState(*window_), how);
    EXPECT_EQ(ConnectAndWriteAll(), written) << how;
    ExpectSameState(atStartConnected, PagesState(*window_), how + ", connected");
    window_.reset();
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, StartOrImport,
                         ::testing::Values(TModeFile{1, 5, "+rtvflagEF"}, TModeFile{2, 2, "+rtvflagEF"},
                                           TModeFile{3, 3, "+rtvflagEF"}),
                         [](const ::testing::TestParamInfo<TModeFile>& info) {
                           return "Mode" + std::to_string(info.param.mode);
                         });
