// The Phones page against the virtual panel: the switch, the ten numbers and
// the dispatcher link from the panel into the page, into current.ini and back
// onto the line, for both protocol families; the page's own rules.
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableWidget>
#include <algorithm>

#include "config/window/feature_gates.h"
#include "config/window/form_phones.h"
#include "config/window/translation.h"
#include "kortuner_fixture.h"
#include "platform/codepage.h"
#include "platform/ini_file.h"

namespace {

// Number n (1 to 10) as the panel holds it in "ing<n-1>".
const char* const kNumbers[TformPhones::kNumbers] = {
    "+79001234567", "112", "", "8 (495) 000-00-00", "*100#",
    "123456789012345678901234567890",       // as many characters as may be typed
    "12345678901234567890123456789012345",  // more: a number the panel holds is kept whole
    "Дежурный", "", " 5"};

std::string Word(int n) { return "ing" + std::to_string(n - 1); }

struct TFamilyCase {
  const char* version;
  bool dispatcherLink;
};

}  // namespace

class PhonesPageTest : public KortunerTest {
 protected:
  TformPhones* Page() { return window_->formPhones; }
  void Open(const char* version = "REV 07.502.146") { OpenPage(&TformMain::formPhones, version); }
  void Read() { ReadShownPage(); }
  std::vector<std::string> Write() { return WriteShownPage(); }
  void SetNumbers(const std::vector<std::string>& numbers) {
    for (int n = 1; n <= TformPhones::kNumbers; ++n)
      panel_->SetValue(Word(n), n <= static_cast<int>(numbers.size()) ? numbers[n - 1] : "");
  }
};

class PhonesPageFamilies : public PhonesPageTest, public ::testing::WithParamInterface<TFamilyCase> {};

TEST_P(PhonesPageFamilies, PanelToPageToSettingsFileAndBack) {
  const TFamilyCase& c = GetParam();
  panel_->SetValue("enaing", "00");
  SetNumbers({std::begin(kNumbers), std::end(kNumbers)});
  panel_->SetValue("disp", "1E");
  Open(c.version);

  const size_t before = LineCount();
  Read();
  std::vector<std::string> asked = {"+enaing"};
  for (int n = 1; n <= TformPhones::kNumbers; ++n) asked.push_back("+" + Word(n));
  if (c.dispatcherLink) asked.push_back("+disp");
  EXPECT_EQ(Lines(before), asked);
  TformPhones* p = Page();
  EXPECT_TRUE(p->cbPhones->isChecked());
  EXPECT_EQ(LabelColor(p->lbPhones), QColor(Qt::blue));
  for (int n = 1; n <= TformPhones::kNumbers; ++n) {
    // The line carries no blanks at the ends of a value.
    EXPECT_EQ(p->Number(n).toStdString(), QString::fromUtf8(kNumbers[n - 1]).trimmed().toStdString()) << n;
    EXPECT_EQ(p->NumberLabelColor(n), QColor(Qt::blue)) << n;
  }
  EXPECT_EQ(p->rbDispOnTime->isChecked(), c.dispatcherLink);
  EXPECT_EQ(p->etTime->text(), c.dispatcherLink ? "30" : "");  // not read: as the clearing left it
  EXPECT_EQ(p->etTime->isEnabled(), c.dispatcherLink);
  EXPECT_TRUE(p->rbDispOff->isEnabled());  // the switch is on
  EXPECT_EQ(p->RzRadioGroup1->isVisible(), c.dispatcherLink);

  window_.reset();  // current.ini is written at exit
  TIniFile ini((folder_.path() + "/current.ini").toStdString());
  EXPECT_TRUE(ini.ReadBool("formPhones", "cbPhones", false));
  EXPECT_EQ(ini.ReadBool("formPhones", "rbDispOnTime", false), c.dispatcherLink);
  EXPECT_EQ(ini.ReadString("formPhones", "etTime", "?"), c.dispatcherLink ? "30" : "");
  for (int n = 1; n <= TformPhones::kNumbers; ++n)
    EXPECT_EQ(ini.ReadString("EnPhones", "EnPhone" + std::to_string(n), "?"),
              QString::fromUtf8(kNumbers[n - 1]).trimmed().toStdString());

  // A new run loads current.ini and writes it to a panel that holds other values.
  panel_->SetValue("enaing", "FF");
  SetNumbers({});
  panel_->SetValue("disp", "00");
  Open(c.version);
  std::vector<std::string> written = {"enaing00"};
  for (int n = 1; n <= TformPhones::kNumbers; ++n) {
    const std::string number = QString::fromUtf8(kNumbers[n - 1]).trimmed().toStdString();
    written.push_back(Word(n) + (number.empty() ? " " : Utf8ToCp1251(number)));  // as the line carries it
  }
  if (c.dispatcherLink) written.push_back("disp1E");
  EXPECT_EQ(Write(), written);
  EXPECT_EQ(LabelColor(Page()->lbPhones), QColor(Qt::blue));
  for (int n = 1; n <= TformPhones::kNumbers; ++n) EXPECT_EQ(Page()->NumberLabelColor(n), QColor(Qt::blue)) << n;
  EXPECT_EQ(panel_->Value("ing7"), "Дежурный");
}

INSTANTIATE_TEST_SUITE_P(Families, PhonesPageFamilies,
                         ::testing::Values(TFamilyCase{"REV 07.501.146", false},
                                           TFamilyCase{"REV 07.502.146", true}),
                         [](const ::testing::TestParamInfo<TFamilyCase>& info) {
                           return info.param.dispatcherLink ? std::string("Family502") : std::string("Family501");
                         });

// Each dispatcher link value selects its mode and is written back as it came;
// a value that is no number fails alone, the session goes on.
TEST_F(PhonesPageTest, DispatcherLinkValuesSelectTheirMode) {
  panel_->SetValue("enaing", "00");
  SetNumbers({"112"});
  Open();
  TformPhones* p = Page();
  struct Case {
    const char* value;
    QRadioButton* checked;
    const char* time;
  };
  const Case cases[] = {{"00", p->rbDispOn, nullptr}, {"FF", p->rbDispOff, nullptr}, {"1E", p->rbDispOnTime, "30"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    panel_->SetValue("disp", c.value);
    Read();
    EXPECT_TRUE(c.checked->isChecked());
    EXPECT_EQ(p->etTime->isEnabled(), c.time != nullptr);
    if (c.time) {
      EXPECT_EQ(p->etTime->text(), c.time);
    }
    panel_->SetValue("disp", "");
    EXPECT_EQ(Write().back(), std::string("disp") + c.value);
  }
  panel_->SetValue("disp", "ZZ");
  Read();
  EXPECT_FALSE(p->rbDispOnTime->isChecked());
  EXPECT_EQ(p->etTime->text(), "");  // as the read's clearing left it
  EXPECT_TRUE(Connected());
}

// "On for a time" with no time fails alone: a memo line, nothing sent for the
// link, the session goes on.
TEST_F(PhonesPageTest, AnEmptyTimeIsNotWrittenAndTheSessionStays) {
  Open();
  TformPhones* p = Page();
  p->SetNumber(1, "112");
  p->cbPhones->setChecked(true);
  p->rbDispOnTime->setChecked(true);
  p->etTime->clear();
  const auto writes = Write();
  EXPECT_EQ(writes.front(), "enaing00");
  EXPECT_EQ(writes.back(), "ing9 ");
  EXPECT_NE(MemoText().find("Диспетчерская связь"), std::string::npos);
  EXPECT_TRUE(Connected());
}

// No number at all turns the switch off on the page and on the panel (and with
// it the link); one number of a single blank keeps it.
TEST_F(PhonesPageTest, NoNumbersTurnTheSwitchOff) {
  Open();
  TformPhones* p = Page();
  p->cbPhones->setChecked(true);
  p->rbDispOn->setChecked(true);
  auto writes = Write();
  EXPECT_EQ(writes.front(), "enaingFF");
  EXPECT_EQ(writes.back(), "dispFF");
  EXPECT_FALSE(p->cbPhones->isChecked());
  EXPECT_TRUE(p->rbDispOff->isChecked());

  p->cbPhones->setChecked(true);
  p->SetNumber(4, " ");
  writes = Write();
  EXPECT_EQ(writes.front(), "enaing00");
  EXPECT_EQ(std::count(writes.begin(), writes.end(), "ing3 "), 1);
  EXPECT_TRUE(p->cbPhones->isChecked());
}

// A number the panel did not give stays empty and its row number turns red;
// the read goes on.
TEST_F(PhonesPageTest, AFailedNumberReadLeavesItsCellEmptyWithItsLabelRed) {
  settingMs_ = 200;
  SetNumbers({"1", "2", "3", "4", "5"});
  panel_->AddFault(VirtualPanel::Fault::NoReply("+ing3", 3));
  Open();
  const size_t before = LineCount();
  Read();
  TformPhones* p = Page();
  EXPECT_EQ(p->Number(4), "");
  EXPECT_EQ(p->NumberLabelColor(4), QColor(Qt::red));
  EXPECT_EQ(p->Number(5), "5");
  EXPECT_EQ(p->NumberLabelColor(5), QColor(Qt::blue));
  EXPECT_EQ(Lines(before).back(), "+disp");
  // A write starts with the row numbers plain again.
  p->ResetHighlight();
  EXPECT_EQ(p->NumberLabelColor(4), QApplication::palette().color(QPalette::Text));
}

TEST_F(PhonesPageTest, TheTimeHoldsOneTo254) {
  CreateWindow();
  TformPhones* p = Page();
  p->cbPhones->click();
  p->rbDispOnTime->click();
  ASSERT_TRUE(p->etTime->isEnabled());
  p->etTime->clear();
  TypeKeys(p->etTime, "3x00");
  EXPECT_EQ(p->etTime->text(), "254");
  p->etTime->selectAll();
  TypeKeys(p->etTime, "0");
  EXPECT_EQ(p->etTime->text(), "1");
  p->etTime->selectAll();
  TypeKeys(p->etTime, "\b");
  EXPECT_EQ(p->etTime->text(), "");
}

// The time rule holds for every value that enters the field: the form's, a
// settings file's and the panel's.
TEST_F(PhonesPageTest, TheTimeRuleHoldsForFileAndPanelValues) {
  CreateWindow();
  TformPhones* p = Page();
  EXPECT_EQ(p->etTime->text(), "1");
  for (const auto& [value, shown] : {std::pair{"300", "254"}, {"0", "1"}, {"x", ""}}) {
    TIniFile ini;
    ini.WriteString("formPhones", "etTime", value);
    p->LoadSettings(ini);
    EXPECT_EQ(p->etTime->text(), shown) << value;
  }
  window_.reset();
  panel_->SetValue("disp", "1FF");
  Open();
  Read();
  EXPECT_TRUE(Page()->rbDispOnTime->isChecked());
  EXPECT_EQ(Page()->etTime->text(), "254");
}

// The switch decides whether the link may be chosen; the time only with its button.
TEST_F(PhonesPageTest, TheSwitchEnablesTheDispatcherLink) {
  CreateWindow();
  TformPhones* p = Page();
  const QColor face = QApplication::palette().color(QPalette::Button);
  const QColor window = QApplication::palette().color(QPalette::Base);
  p->cbPhones->setChecked(false);
  p->cbPhones->click();
  for (QRadioButton* r : {p->rbDispOff, p->rbDispOn, p->rbDispOnTime}) EXPECT_TRUE(r->isEnabled());
  EXPECT_FALSE(p->etTime->isEnabled());
  p->rbDispOnTime->click();
  EXPECT_TRUE(p->etTime->isEnabled());
  EXPECT_EQ(p->etTime->palette().color(QPalette::Base), window);

  p->cbPhones->click();  // off
  EXPECT_TRUE(p->rbDispOff->isChecked());
  for (QRadioButton* r : {p->rbDispOff, p->rbDispOn, p->rbDispOnTime}) EXPECT_FALSE(r->isEnabled());
  EXPECT_FALSE(p->etTime->isEnabled());
  EXPECT_EQ(p->etTime->palette().color(QPalette::Base), face);

  p->cbPhones->click();  // on again: the time stays off with "Выключена"
  EXPECT_TRUE(p->rbDispOnTime->isEnabled());
  EXPECT_FALSE(p->etTime->isEnabled());
  p->rbDispOn->click();
  EXPECT_FALSE(p->etTime->isEnabled());
}

// At most 30 characters are typed into a number; Backspace still works.
TEST_F(PhonesPageTest, ANumberTakesThirtyTypedCharacters) {
  CreateWindow();
  window_->ShowPage(Page());
  QTableWidget* grid = Page()->SG1;
  grid->setCurrentCell(2, 1);
  grid->editItem(grid->item(2, 1));
  auto* editor = grid->viewport()->findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr);
  TypeKeys(editor, QString(30, '7'));
  TypeKeys(editor, "8");
  EXPECT_EQ(editor->text(), QString(30, '7'));
  TypeKeys(editor, "\b");
  EXPECT_EQ(editor->text(), QString(29, '7'));
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
  QApplication::sendEvent(editor, &enter);
  EXPECT_TRUE(WaitUntil([&] { return Page()->Number(2) == QString(29, '7'); }, 2000));
  // The fixed cells are not edited.
  EXPECT_FALSE(grid->item(2, 0)->flags() & Qt::ItemIsEditable);
  EXPECT_FALSE(grid->item(0, 1)->flags() & Qt::ItemIsEditable);
}

// A settings file without numbers empties them; the link follows the file's switch.
TEST_F(PhonesPageTest, SettingsWithoutNumbersEmptyThem) {
  CreateWindow();
  TformPhones* p = Page();
  p->SetNumber(1, "112");
  TIniFile ini;
  ini.WriteBool("formPhones", "cbPhones", true);
  ini.WriteBool("formPhones", "rbDispOnTime", true);
  ini.WriteBool("formPhones", "rbDispOff", false);
  ini.WriteString("formPhones", "etTime", "12");
  p->LoadSettings(ini);
  for (int n = 1; n <= TformPhones::kNumbers; ++n) EXPECT_EQ(p->Number(n), "") << n;
  EXPECT_TRUE(p->rbDispOnTime->isChecked());
  EXPECT_TRUE(p->etTime->isEnabled());
  EXPECT_EQ(p->etTime->text(), "12");
  p->LoadDefaults();
  EXPECT_FALSE(p->cbPhones->isChecked());
  EXPECT_TRUE(p->rbDispOff->isChecked());
  EXPECT_FALSE(p->etTime->isEnabled());
  EXPECT_EQ(p->etTime->text(), "1");
}

// The link is shown for family 502, and hidden on a new-line panel's page.
TEST_F(PhonesPageTest, TheDispatcherLinkIsShownForFamily502) {
  CreateWindow();
  window_->ShowPage(Page());
  TPanelIdentity id;
  id.major = 502;
  id.minor = 5;
  id.family = 501;
  ApplyFeatureGateTable(*window_, id);
  EXPECT_FALSE(Page()->RzRadioGroup1->isVisible());
  id.minor = 146;
  id.family = 502;
  ApplyFeatureGateTable(*window_, id);
  EXPECT_TRUE(Page()->RzRadioGroup1->isVisible());

  window_.reset();
  Open("REV 07.502.501");
  window_->ShowPage(window_->formCommon);
  window_->ShowPage(Page());
  EXPECT_FALSE(Page()->RzRadioGroup1->isVisible());
}

TEST_F(PhonesPageTest, TextsFollowTheLanguage) {
  CreateWindow();
  TformPhones* p = Page();
  TLangDispatcher::Instance().SetActiveLanguage(2);
  EXPECT_EQ(p->SG1->item(0, 1)->text(), "Phone");
  EXPECT_EQ(p->Label1->text(), "Numbers");
  EXPECT_EQ(p->rbDispOnTime->text(), "Temporarily On");
  EXPECT_EQ(p->RzGroupBox1->title(), " Engineering numbers ");
  TLangDispatcher::Instance().SetActiveLanguage(1);
  EXPECT_EQ(p->SG1->item(0, 1)->text(), "Телефон");
  EXPECT_EQ(p->SG1->item(0, 0)->text(), "№");
}
