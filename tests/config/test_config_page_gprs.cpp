// The GPRS page against the virtual panel: each row from the panel into its
// control, into current.ini and back onto the line, for the firmware versions
// that switch rows on and off; the page's refusal, input rules and gates.
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeWidget>
#include <algorithm>

#include "config/window/feature_gates.h"
#include "config/window/form_gprs.h"
#include "config/window/form_keys.h"
#include "config/window/form_phones.h"
#include "config/window/translation.h"
#include "kortuner_fixture.h"
#include "link/shared_texts.h"
#include "platform/ini_file.h"

namespace {

// The panels that hold a row.
enum TFrom { kAll, kFamily128, kFamily205, kVersion49, kVersion53 };

struct TRow {
  const char* word;     // the panel word
  const char* value;    // what the panel holds
  const char* control;  // the control, also its settings key
  const char* label;    // coloured with the read's result
  const char* shown;    // the control's value: text, "1"/"0" for a box, item index for a list
  const char* written;  // the line written back from current.ini (without "+")
  TFrom from;
};

// In the order of the exchange.
const TRow kRows[] = {
    {"gprsena", "00", "cbGPRS", "lbcb", "1", "gprsena00", kAll},
    // Traffic saving is asked, never shown; the panel takes only "00".
    {"cashback", "FF", "cbTr", "lbTr", "0", "cashback00", kFamily205},
    {"gphone", "*98#", "etGPRSphone", "lbetGPRSphone", "*98#", "gphone*98#", kAll},
    {"GAPN", "apn.example", "etAccessPoint", "lbetAccessPoint", "apn.example", "GAPNapn.example", kAll},
    {"gprsname", "user-one", "etLoginGPRS", "lbetLoginGPRS", "user-one", "gprsnameuser-one", kAll},
    {"gprspswd", "Secret 1", "etPswdGPRS", "lbetPswdGPRS", "Secret 1", "gprspswdSecret 1", kAll},
    {"IPadr", "203.0.113.7", "etIp", "lbetIp", "203.0.113.7", "IPadr203.0.113.7", kAll},
    {"IPport", "4000", "etPort", "lbetPort", "4000", "IPport4000", kAll},
    {"servpswd", "Zx12Cv34", "etPswd", "lbetPswd", "Zx12Cv34", "servpswdZx12Cv34", kAll},
    // Whatever the panel holds, the list shows and writes its first item, 10 minutes.
    {"timegpres", "1E", "cbMRst", "lbMRst", "0", "timegpres0A", kFamily128},
    {"gphon1", "*97#", "etGPRSphone1", "lbetGPRSphone1", "*97#", "gphon1*97#", kVersion49},
    {"GAP1", "apn2.example", "etAccessPoint1", "lbetAccessPoint1", "apn2.example", "GAP1apn2.example", kVersion49},
    {"gprsnam1", "user-two", "etLoginGPRS1", "lbetLoginGPRS1", "user-two", "gprsnam1user-two", kVersion49},
    {"gprspsw1", "Secret 2", "etPswdGPRS1", "lbetPswdGPRS1", "Secret 2", "gprspsw1Secret 2", kVersion49},
    {"IPad1", "198.51.100.9", "etIp1", "lbetIp1", "198.51.100.9", "IPad1198.51.100.9", kVersion49},
    {"IPpor1", "5000", "etPort1", "lbetPort1", "5000", "IPpor15000", kVersion49},
    {"maindns0", "9.9.9.9", "etDNSAl11", "lbDNSAl11", "9.9.9.9", "maindns09.9.9.9", kVersion53},
    {"altdns0", "149.112.112.112", "etDNSAl12", "lbDNSAl12", "149.112.112.112", "altdns0149.112.112.112",
     kVersion53},
    {"maindns1", "208.67.222.222", "etDNSAl21", "lbDNSAl21", "208.67.222.222", "maindns1208.67.222.222",
     kVersion53},
    {"altdns1", "208.67.220.220", "etDNSAl22", "lbDNSAl22", "208.67.220.220", "altdns1208.67.220.220",
     kVersion53},
};

struct TVersionCase {
  const char* version;
  std::vector<TFrom> holds;  // the kinds of rows this panel has
};

QString Shown(QWidget* control) {
  if (auto* e = qobject_cast<QLineEdit*>(control)) return e->text();
  if (auto* b = qobject_cast<QAbstractButton*>(control)) return b->isChecked() ? "1" : "0";
  if (auto* c = qobject_cast<QComboBox*>(control)) return QString::number(c->currentIndex());
  return "?";
}

QColor DefaultLabelColor() { return QApplication::palette().color(QPalette::WindowText); }

}  // namespace

class GprsPageTest : public KortunerTest {
 protected:
  TformGPRS* Page() { return window_->formGPRS; }
  template <typename T>
  T* Control(const char* name) {
    T* c = Page()->findChild<T*>(name);
    EXPECT_NE(c, nullptr) << name;
    return c;
  }
  void Open(const char* version = "REV 07.502.146") { OpenPage(&TformMain::formGPRS, version); }
  void Read() { ReadShownPage(); }
  std::vector<std::string> Write() { return WriteShownPage(); }
};

class GprsPageRows : public GprsPageTest, public ::testing::WithParamInterface<TVersionCase> {};

TEST_P(GprsPageRows, PanelToControlToSettingsFileAndBack) {
  const TVersionCase& c = GetParam();
  auto held = [&](const TRow& r) { return std::find(c.holds.begin(), c.holds.end(), r.from) != c.holds.end(); };
  for (const TRow& r : kRows) panel_->SetValue(r.word, r.value);
  Open(c.version);

  const size_t before = LineCount();
  Read();
  std::vector<std::string> asked;
  for (const TRow& r : kRows)
    if (held(r)) asked.push_back(std::string("+") + r.word);
  EXPECT_EQ(Lines(before), asked);
  for (const TRow& r : kRows) {
    if (!held(r)) continue;
    SCOPED_TRACE(r.control);
    EXPECT_EQ(Shown(Control<QWidget>(r.control)).toStdString(), r.shown);
    const QColor result = std::string(r.word) == "cashback" ? QColor(Qt::red) : QColor(Qt::blue);
    EXPECT_EQ(LabelColor(Control<QLabel>(r.label)), result);
  }

  window_.reset();  // current.ini is written at exit
  TIniFile ini((folder_.path() + "/current.ini").toStdString());
  for (const TRow& r : kRows)
    if (held(r)) {
      EXPECT_EQ(ini.ReadString("formGPRS", r.control, "?"), r.shown) << r.control;
    }

  // A new run loads current.ini and writes it to a panel that holds other values.
  for (const TRow& r : kRows) panel_->SetValue(r.word, "");
  Open(c.version);
  std::vector<std::string> written;
  for (const TRow& r : kRows)
    if (held(r)) written.push_back(r.written);
  EXPECT_EQ(Write(), written);
  for (const TRow& r : kRows)
    if (held(r)) {
      EXPECT_EQ(LabelColor(Control<QLabel>(r.label)), QColor(Qt::blue)) << r.label;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Versions, GprsPageRows,
    ::testing::Values(TVersionCase{"REV 07.500.118", {kAll}},
                      TVersionCase{"REV 07.500.128", {kAll, kFamily128}},
                      TVersionCase{"REV 07.502.048", {kAll, kFamily128, kFamily205}},
                      TVersionCase{"REV 07.502.049", {kAll, kFamily128, kFamily205, kVersion49}},
                      TVersionCase{"REV 07.502.053", {kAll, kFamily128, kFamily205, kVersion49, kVersion53}}),
    [](const ::testing::TestParamInfo<TVersionCase>& info) {
      std::string name = std::string(info.param.version).substr(4);
      std::replace(name.begin(), name.end(), '.', '_');
      return name;
    });

// A password of 7 characters refuses the whole write in a box the loop waits
// for; with 8 the page is written.
TEST_F(GprsPageTest, AShortIdentificationPasswordRefusesTheWholeWrite) {
  Open();
  QLineEdit* pswd = Page()->etPswd;
  pswd->setText("Abc1234");
  EXPECT_EQ(pswd->palette().color(QPalette::Text), QColor(Qt::red));
  const size_t before = panel_->Writes().size();

  QString title, text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  bool sentWhileShown = false;
  QTimer answer;
  answer.setInterval(10);
  QObject::connect(&answer, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    answer.stop();
    title = box->windowTitle();
    text = box->text();
    icon = box->icon();
    Pump(200);  // the loop waits: nothing goes out meanwhile
    sentWhileShown = panel_->Writes().size() != before || window_->FMainThread->Command() == kCmdIdle;
    box->button(QMessageBox::Ok)->click();
  });
  answer.start();
  window_->tbtnWrite->trigger();
  ASSERT_TRUE(WaitIdleLoop());
  answer.stop();
  EXPECT_EQ(title, "Ошибка");
  EXPECT_EQ(text, "Пароль для доступа указан неверно");
  EXPECT_EQ(icon, QMessageBox::Critical);
  EXPECT_FALSE(sentWhileShown);
  EXPECT_EQ(panel_->Writes().size(), before);
  EXPECT_EQ(LabelColor(Page()->lbcb), DefaultLabelColor());
  EXPECT_EQ(LabelColor(Page()->lbetPswd), DefaultLabelColor());
  EXPECT_TRUE(Connected());

  TypeKeys(pswd, "5");
  EXPECT_NE(pswd->palette().color(QPalette::Text), QColor(Qt::red));
  const auto writes = Write();
  ASSERT_FALSE(writes.empty());
  EXPECT_EQ(writes.front(), "gprsenaFF");
  EXPECT_EQ(std::count(writes.begin(), writes.end(), "servpswdAbc12345"), 1);
}

// Only Latin letters and digits are typed into the password, at most 8.
TEST_F(GprsPageTest, ThePasswordTakesLatinLettersAndDigitsUpToEight) {
  CreateWindow();
  QLineEdit* pswd = Page()->etPswd;
  pswd->clear();
  TypeKeys(pswd, "aZ-9 ж.bc1234567");
  EXPECT_EQ(pswd->text(), "aZ9bc123");
}

TEST_F(GprsPageTest, PortsHoldAtMost65535AndTakeDigitsOnly) {
  CreateWindow();
  for (QLineEdit* port : {Page()->etPort, Page()->etPort1}) {
    port->clear();
    TypeKeys(port, "7x0000");
    EXPECT_EQ(port->text(), "65535") << port->objectName().toStdString();
  }
}

// The port rule holds for every value that enters the field, not only for typing.
TEST_F(GprsPageTest, APortFromASettingsFileOrThePanelPassesThePortRule) {
  TIniFile ini;
  ini.WriteString("formGPRS", "etPort", "70000");
  ini.WriteString("formGPRS", "etPort1", "99999");
  CreateWindow();
  Page()->LoadSettings(ini);
  EXPECT_EQ(Page()->etPort->text(), "65535");
  EXPECT_EQ(Page()->etPort1->text(), "65535");
  window_.reset();
  panel_->SetValue("IPport", "70000");
  Open();
  Read();
  EXPECT_EQ(Page()->etPort->text(), "65535");
}

// An empty text goes out as one blank, an empty port as port 0 (also a blank);
// a port that is no number fails alone.
TEST_F(GprsPageTest, EmptyFieldsAreWrittenAsABlankAndABadPortFailsAlone) {
  Open();
  Page()->etAccessPoint->clear();
  Page()->etPort->clear();
  Page()->etPort1->setText("port");
  const auto writes = Write();
  EXPECT_EQ(std::count(writes.begin(), writes.end(), "GAPN "), 1);
  EXPECT_EQ(std::count(writes.begin(), writes.end(), "IPport "), 1);
  EXPECT_EQ(std::count_if(writes.begin(), writes.end(), [](const std::string& w) { return w.rfind("IPpor1", 0) == 0; }),
            0);
  EXPECT_EQ(writes.back(), "altdns11.1.1.1");  // the rest of the page is written
  EXPECT_EQ(LabelColor(Page()->lbetPort), QColor(Qt::blue));
  EXPECT_EQ(LabelColor(Page()->lbetPort1), QColor(Qt::red));
  EXPECT_NE(MemoText().find("\"port\""), std::string::npos);
  EXPECT_TRUE(Connected());
}

// Port 0 (or none) is shown as an empty field, read successfully.
TEST_F(GprsPageTest, PortZeroReadsAsAnEmptyField) {
  for (const char* value : {"0", ""}) {
    SCOPED_TRACE(value);
    panel_->SetValue("IPport", value);
    Open();
    Page()->etPort->setText("3055");
    Read();
    EXPECT_EQ(Page()->etPort->text(), "");
    EXPECT_EQ(LabelColor(Page()->lbetPort), QColor(Qt::blue));
    window_.reset();
  }
}

// Only a settings file can choose another reboot time than the first item.
TEST_F(GprsPageTest, TheRebootTimeListStartsAtTenMinutes) {
  Open();
  EXPECT_EQ(Page()->cbMRst->itemText(0), "10 минут");
  EXPECT_EQ(Page()->cbMRst->itemText(10), "20 минут");
  EXPECT_FALSE(Page()->cbMRst->isEnabled());
  Page()->cbMRst->setCurrentIndex(5);
  const auto writes = Write();
  EXPECT_EQ(std::count(writes.begin(), writes.end(), "timegpres0F"), 1);
}

TEST_F(GprsPageTest, TrafficSavingShowsFailedWhetherThePanelAnswersOrNot) {
  settingMs_ = 200;
  panel_->AddFault(VirtualPanel::Fault::NoReply("+cashback", 3));
  Open();
  const size_t before = LineCount();
  Read();
  EXPECT_EQ(LabelColor(Page()->lbTr), QColor(Qt::red));
  EXPECT_FALSE(Page()->cbTr->isChecked());
  EXPECT_EQ(Lines(before).back(), "+altdns1");  // the read goes on
}

// "Дублировать" copies the main set, past the alternative address's typing limit.
TEST_F(GprsPageTest, DuplicateCopiesTheMainSetWhateverTheTargetsLimit) {
  Open("REV 07.502.052");
  TformGPRS* p = Page();
  EXPECT_TRUE(p->GroupBox1->isVisible());
  EXPECT_EQ(TypingLimit(p->etIp1), 15);
  p->etGPRSphone->setText("*95#");
  p->etAccessPoint->setText("apn.example");
  p->etLoginGPRS->setText("login");
  p->etPswdGPRS->setText("pass");
  p->etIp->setText("host.example.com:1");  // 18 characters
  p->etPort->setText("1234");
  p->etDNSAl11->setText("192.0.2.53");
  p->etDNSAl12->setText("192.0.2.54");
  p->Button1->click();
  EXPECT_EQ(p->etGPRSphone1->text(), "*95#");
  EXPECT_EQ(p->etAccessPoint1->text(), "apn.example");
  EXPECT_EQ(p->etLoginGPRS1->text(), "login");
  EXPECT_EQ(p->etPswdGPRS1->text(), "pass");
  EXPECT_EQ(p->etIp1->text(), "host.example.com:1");
  EXPECT_EQ(p->etPort1->text(), "1234");
  EXPECT_EQ(p->etDNSAl21->text(), "192.0.2.53");
  EXPECT_EQ(p->etDNSAl22->text(), "192.0.2.54");
  // Typing stays limited: nothing more goes in, Backspace still shortens.
  TypeKeys(p->etIp1, "x");
  EXPECT_EQ(p->etIp1->text(), "host.example.com:1");
  TypeKeys(p->etIp1, "\b");
  EXPECT_EQ(p->etIp1->text(), "host.example.com:");
}

// The gates of the page for each kind of panel.
TEST_F(GprsPageTest, GatesFollowFamilyAndVersion) {
  struct Case {
    uint16_t family;
    int minor;
    bool restartTime, trafficSaving, alternative, dns;
    int ipLimit;
  };
  const Case cases[] = {
      {118, 118, false, false, false, false, 15}, {128, 128, true, false, false, false, 15},
      {502, 48, true, true, false, false, 15},    {502, 49, true, true, true, false, 15},
      {502, 52, true, true, true, false, 15},     {502, 53, true, true, true, true, 30},
  };
  CreateWindow();
  TformGPRS* p = Page();
  window_->ShowPage(p);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.minor);
    p->etIp1->setText("abcdefghijklmnopqrst");  // 20 characters
    TPanelIdentity id;
    id.family = c.family;
    id.major = c.family >= 501 ? 502 : 500;
    id.minor = c.minor;
    ApplyFeatureGateTable(*window_, id);
    EXPECT_EQ(p->cbMRst->isVisible(), c.restartTime);
    EXPECT_EQ(p->lbMRst->isVisible(), c.restartTime);
    EXPECT_EQ(p->cbTr->isEnabled(), c.trafficSaving);
    EXPECT_TRUE(p->cbTr->isHidden());
    EXPECT_EQ(p->GroupBox1->isVisible(), c.alternative);
    for (QWidget* w : std::initializer_list<QWidget*>{p->lbDNSAl11, p->etDNSAl11, p->lbDNSAl12, p->etDNSAl12,
                                                      p->lbDNSAl21, p->etDNSAl21, p->lbDNSAl22, p->etDNSAl22})
      EXPECT_EQ(!w->isHidden(), c.dns) << w->objectName().toStdString();
    EXPECT_EQ(TypingLimit(p->etIp1), c.ipLimit);
    EXPECT_EQ(p->etIp1->text().size(), c.dns ? 20 : 15);
  }
}

TEST_F(GprsPageTest, ThePasswordFieldsOpenHelpContextOne) {
  CreateWindow();
  for (QWidget* w : std::initializer_list<QWidget*>{Page()->lbetPswdGPRS, Page()->etPswdGPRS}) {
    window_->FHelpContext = 0;
    emit w->customContextMenuRequested(QPoint(1, 1));
    EXPECT_EQ(window_->FHelpContext, 1) << w->objectName().toStdString();
    window_->pHelpMenu->hide();
  }
}

// Read all takes the pages last to first, write all first to last, the GPRS
// and Phones pages in their places; the page tree leads to both.
TEST_F(GprsPageTest, ReadAllAndWriteAllTakeThePagesInTheirPlaces) {
  Open();
  size_t before = LineCount();
  window_->tbtnReadAll->trigger();
  ASSERT_TRUE(WaitIdleLoop());
  auto lines = Lines(before);
  // Where the first line beginning with `start` stands.
  auto at = [](const std::vector<std::string>& v, const char* start) {
    return std::find_if(v.begin(), v.end(), [&](const std::string& l) { return l.rfind(start, 0) == 0; }) - v.begin();
  };
  EXPECT_LT(at(lines, "+enaing"), at(lines, "+gprsena"));
  EXPECT_LT(at(lines, "+gprsena"), at(lines, "+object"));
  EXPECT_LT(at(lines, "+object"), static_cast<long>(lines.size()));

  before = panel_->Writes().size();
  window_->tbtnWriteAll->trigger();
  ASSERT_TRUE(WaitIdleLoop());
  auto writes = panel_->Writes();
  writes.erase(writes.begin(), writes.begin() + static_cast<long>(before));
  EXPECT_LT(at(writes, "object"), at(writes, "gprsena"));
  EXPECT_LT(at(writes, "gprsena"), at(writes, "enaing"));
  EXPECT_LT(at(writes, "enaing"), static_cast<long>(writes.size()));
  EXPECT_EQ(window_->FCurrentPage, static_cast<TformIncl*>(window_->formKeys));  // the last page written

  for (int i = 0; i < window_->tv1->topLevelItemCount(); ++i) {
    QTreeWidgetItem* node = window_->tv1->topLevelItem(i);
    window_->tv1->setCurrentItem(node);
    if (node->text(0).toStdString() == SharedTexts().strz2) {
      EXPECT_EQ(window_->FCurrentPage, Page());
    }
    if (node->text(0).toStdString() == SharedTexts().strz7) {
      EXPECT_EQ(window_->FCurrentPage, window_->formPhones);
    }
  }
}

// Captions, list items and the refusal follow the language.
TEST_F(GprsPageTest, TextsFollowTheLanguage) {
  CreateWindow();
  TLangDispatcher::Instance().SetActiveLanguage(2);
  EXPECT_EQ(Page()->lbetPswd->text(), "Password for identification via GPRS");
  EXPECT_EQ(Page()->GroupBox1->title(), "Alternative settings");
  EXPECT_EQ(Page()->Button1->text(), "Duplicate");
  EXPECT_EQ(Page()->cbMRst->itemText(0), "10 minutes");
  EXPECT_EQ(Page()->siLang1->Str("PasswordErrorCaption"), "Error");
  TLangDispatcher::Instance().SetActiveLanguage(1);
  EXPECT_EQ(Page()->lbetPswd->text(), "Пароль для идентификации через GPRS");
  EXPECT_EQ(Page()->Button1->text(), "Дублировать");
}
