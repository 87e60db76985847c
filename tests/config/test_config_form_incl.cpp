// Settings pages base: the walkers over every control class, settings files
// (round trips, Cyrillic, letter case, exports keeping other sections, owner-only
// files) and the input filters.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "config/window/form_incl.h"
#include "config/window/page_controls.h"
#include "config/window/settings_files.h"
#include "platform/codepage.h"
#include "platform/ini_file.h"
#include "platform/program_folder.h"

namespace fs = std::filesystem;

namespace {

// One control of every class the walkers know, with its hint (default value).
class TTestPage : public TformIncl {
 public:
  // One control of each class the walkers handle sits in a group box inside Content(); each
  // carries its hint as the default LoadDefaults applies.
  explicit TTestPage(const QString& Name = "formTest") : TformIncl(Name) {
    auto* layout = new QVBoxLayout(Content());
    auto* group = new QGroupBox(Content());  // the walkers go into containers
    group->setObjectName("GroupBox1");
    auto* inner = new QVBoxLayout(group);
    layout->addWidget(group);
    auto add = [&](QWidget* w, const char* name, const QString& hint) {
      w->setObjectName(name);
      SetHint(w, hint);
      inner->addWidget(w);
    };
    add(lbPI = new QLabel("Период"), "lbPI", "");
    add(etPI = new QLineEdit("60"), "etPI", "30");
    add(meSafe = new TMaskEdit, "meSafe", "00:00");
    add(seSpin = new QSpinBox, "seSpin", "7");
    seSpin->setRange(0, 1000);
    seSpin->setValue(3);
    add(cbFlag = new QCheckBox, "cbFlag", "true");
    add(rbA = new QRadioButton, "rbA", "false");
    add(rbB = new QRadioButton, "rbB", "TRUE");
    rbA->setChecked(true);
    add(rzR = new TRzRadioButton, "rzR", "1");
    // Not auto-exclusive, so checking it leaves rbA and rbB alone, and those two stay exclusive
    // with each other.
    rzR->setAutoExclusive(false);
    add(sbDown = new TSpeedButton, "sbDown", "");
    add(cbList = new QComboBox, "cbList", "2");
    cbList->addItems({"a", "b", "c", "d"});
    cbList->setCurrentIndex(1);
    add(cbEx = new TComboBoxEx, "cbEx", "1");
    cbEx->addItems({"x", "y", "z"});
    // No object name: the walkers and the settings files skip it.
    add(etNoName = new QLineEdit("kept"), "", "");
  }

  QLabel* lbPI;
  QLineEdit* etPI;
  TMaskEdit* meSafe;
  QSpinBox* seSpin;
  QCheckBox* cbFlag;
  QRadioButton* rbA;
  QRadioButton* rbB;
  TRzRadioButton* rzR;
  TSpeedButton* sbDown;
  QComboBox* cbList;
  TComboBoxEx* cbEx;
  QLineEdit* etNoName;
};

// Bold plus underline marks a control as highlighted; Plain is true only when both are off.
void Highlight(QWidget* w) {
  QFont f = w->font();
  f.setBold(true);
  f.setUnderline(true);
  w->setFont(f);
}
bool Plain(QWidget* w) { return !w->font().bold() && !w->font().underline(); }

std::string ReadBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void WriteBytes(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary);
  out << text;
}

mode_t ModeOf(const fs::path& p) {
  struct stat st {};
  ::stat(p.c_str(), &st);
  // Keeps only the permission bits, so tests can compare with 0600.
  return st.st_mode & 0777;
}

// Each test gets its own temporary folder, named by process id and test name, and set as the
// program folder, so current.ini and exports land there.
class SettingsFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() /
          ("kortuner_h7_" + std::to_string(::getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    OverrideProgramFolder(dir.string());
  }
  void TearDown() override {
    // The override is cleared before the folder is removed, so no later code writes into a deleted
    // folder.
    OverrideProgramFolder("");
    fs::remove_all(dir);
  }
  fs::path dir;
};

TEST(FormIncl, PageLayoutAndWalkOrder) {
  TTestPage page;
  EXPECT_EQ(page.objectName(), "formTest");
  EXPECT_EQ(page.ScrollBox1->widget(), page.Content());
  QStringList names;
  // FormControls lists the objects the load, save and default walkers visit.
  for (QObject* o : FormControls(&page)) names << o->objectName();
  // Creation order, containers before what they hold; unnamed and inner widgets
  // (the spin box's editor, the scroll bars) are not visited.
  EXPECT_EQ(names, QStringList({"ScrollBox1", "GroupBox1", "lbPI", "etPI", "meSafe", "seSpin",
                                "cbFlag", "rbA", "rbB", "rzR", "sbDown", "cbList", "cbEx"}));
}

TEST(FormIncl, SaveWritesEachClassUnderItsName) {
  TTestPage page;
  page.etPI->setText("Москва 1");
  page.meSafe->setText("12:30");
  page.seSpin->setValue(250);
  page.cbFlag->setChecked(true);
  page.sbDown->setChecked(true);
  page.cbList->setCurrentIndex(3);
  page.cbEx->setCurrentIndex(2);
  TIniFile ini;
  // Keys go into a section named after the page object, one per named control.
  page.SaveSettings(ini);
  const struct {
    const char* key;
    const char* value;  // nullptr: not written
  } cases[] = {{"etPI", "Москва 1"}, {"meSafe", "12:30"}, {"seSpin", "250"}, {"cbFlag", "1"},
               {"rbA", "1"},         {"rbB", "0"},        {"rzR", "0"},      {"sbDown", "1"},
               {"cbList", "3"},      {"cbEx", nullptr},   {"lbPI", nullptr}, {"GroupBox1", nullptr}};
  for (const auto& c : cases) {
    EXPECT_EQ(ini.ValueExists("formTest", c.key), c.value != nullptr) << c.key;
    if (c.value) {
      EXPECT_EQ(ini.ReadString("formTest", c.key, "?"), c.value) << c.key;
    }
  }
}

TEST(FormIncl, LoadWithEveryKeyPresent) {
  TTestPage page;
  TIniFile ini;
  // Section and key names in other letter cases (FORMTEST, etpi) still match; the text is
  // converted to cp1251 because that is the encoding the ini reads.
  ini.LoadFromText(Utf8ToCp1251(
      "[FORMTEST]\r\netpi=Тверь\r\nmeSafe=07:15\r\nseSpin=99\r\ncbFlag=1\r\nrbA=0\r\nrbB=1\r\n"
      "rzR=1\r\nsbDown=1\r\ncbList=0\r\ncbEx=2\r\n"));
  page.LoadSettings(ini);
  EXPECT_EQ(page.etPI->text(), "Тверь");
  EXPECT_EQ(page.meSafe->text(), "07:15");
  EXPECT_EQ(page.seSpin->value(), 99);
  EXPECT_TRUE(page.cbFlag->isChecked());
  EXPECT_FALSE(page.rbA->isChecked());
  EXPECT_TRUE(page.rbB->isChecked());
  EXPECT_TRUE(page.rzR->isChecked());
  EXPECT_TRUE(page.sbDown->isChecked());
  EXPECT_EQ(page.cbList->currentIndex(), 0);
  EXPECT_EQ(page.cbEx->currentIndex(), 2);  // read, though never written
}

// First start: no file at all.
TEST(FormIncl, LoadWithoutKeysKeepsDesignValuesButUnchecksCheckBoxes) {
  TTestPage page;
  page.cbFlag->setChecked(true);
  page.sbDown->setChecked(true);
  TIniFile empty;
  // An empty ini stands for the first start with no file.
  page.LoadSettings(empty);
  EXPECT_EQ(page.etPI->text(), "60");          // unchanged
  EXPECT_EQ(page.meSafe->text(), "00:00");     // its hint
  EXPECT_EQ(page.seSpin->value(), 3);          // unchanged
  EXPECT_FALSE(page.cbFlag->isChecked());      // missing key reads False
  EXPECT_TRUE(page.rbA->isChecked());          // present state kept
  EXPECT_TRUE(page.sbDown->isChecked());
  EXPECT_EQ(page.cbList->currentIndex(), 1);
  EXPECT_EQ(page.cbEx->currentIndex(), 0);
}

TEST(FormIncl, LoadIgnoresValuesThatDoNotFit) {
  TTestPage page;
  TIniFile ini;
  // Each value here fails its control's conversion in a different way.
  ini.LoadFromText("[formTest]\r\nseSpin=\r\ncbList=9\r\ncbFlag=yes\r\nrbA=maybe\r\n");
  page.LoadSettings(ini);
  EXPECT_EQ(page.seSpin->value(), 3);       // empty value: left alone
  EXPECT_EQ(page.cbList->currentIndex(), 0);  // index outside the list: the first item
  EXPECT_FALSE(page.cbFlag->isChecked());   // not a number: the default, False
  EXPECT_TRUE(page.rbA->isChecked());       // not a number: its present state
}

TEST(FormIncl, ClearBeforeARead) {
  TTestPage page;
  for (QWidget* w : std::initializer_list<QWidget*>{page.lbPI, page.etPI, page.seSpin, page.cbFlag,
                                                    page.rbA, page.rzR})
    Highlight(w);
  QPalette p = page.lbPI->palette();
  p.setColor(QPalette::WindowText, Qt::red);
  page.lbPI->setPalette(p);
  page.cbFlag->setChecked(true);
  page.meSafe->setText("11:11");
  // ClearPage resets label colour and every highlight, empties line edits, sets mask edits back to
  // their hint and unchecks check boxes. Spin boxes, radio buttons and combo boxes keep their
  // values.
  page.ClearPage();
  EXPECT_EQ(page.lbPI->palette().color(QPalette::WindowText),
            QApplication::palette(page.lbPI).color(QPalette::WindowText));
  EXPECT_TRUE(Plain(page.lbPI));
  EXPECT_TRUE(page.etPI->text().isEmpty());
  EXPECT_TRUE(Plain(page.etPI));
  EXPECT_EQ(page.meSafe->text(), "00:00");
  EXPECT_TRUE(Plain(page.seSpin));
  EXPECT_EQ(page.seSpin->value(), 3);
  EXPECT_FALSE(page.cbFlag->isChecked());
  EXPECT_TRUE(Plain(page.cbFlag));
  EXPECT_TRUE(Plain(page.rbA));
  EXPECT_TRUE(page.rbA->isChecked());
  EXPECT_FALSE(Plain(page.rzR));  // the toolkit radio button is left alone
  EXPECT_EQ(page.cbList->currentIndex(), 1);
}

TEST(FormIncl, ResetHighlightBeforeAWrite) {
  TTestPage page;
  for (QWidget* w : std::initializer_list<QWidget*>{page.lbPI, page.etPI, page.meSafe, page.cbFlag})
    Highlight(w);
  QPalette p = page.lbPI->palette();
  p.setColor(QPalette::WindowText, Qt::blue);
  page.lbPI->setPalette(p);
  page.cbFlag->setChecked(true);
  page.meSafe->setText("11:11");
  page.ResetHighlight();
  // The label's colour no longer stays blue once the highlight is reset.
  EXPECT_NE(page.lbPI->palette().color(QPalette::WindowText), QColor(Qt::blue));
  EXPECT_TRUE(Plain(page.lbPI));
  EXPECT_TRUE(Plain(page.etPI));
  EXPECT_EQ(page.etPI->text(), "60");  // values stay: they are about to be written
  EXPECT_TRUE(page.cbFlag->isChecked());
  EXPECT_TRUE(Plain(page.cbFlag));
  EXPECT_FALSE(Plain(page.meSafe));  // mask edits keep their style
  EXPECT_EQ(page.meSafe->text(), "11:11");
}

TEST(FormIncl, DefaultsComeFromTheHints) {
  TTestPage page;
  page.etPI->setText("1");
  page.meSafe->setText("11:11");
  page.cbEx->setCurrentIndex(2);
  // Each control takes its hint: "TRUE" still reads as checked for rbB and "1" for rzR, and cbList
  // takes index 2.
  page.LoadDefaults();
  EXPECT_EQ(page.etPI->text(), "30");
  EXPECT_EQ(page.meSafe->text(), "00:00");
  EXPECT_EQ(page.seSpin->value(), 7);
  EXPECT_TRUE(page.cbFlag->isChecked());
  EXPECT_FALSE(page.rbA->isChecked());
  EXPECT_TRUE(page.rbB->isChecked());
  EXPECT_TRUE(page.rzR->isChecked());
  EXPECT_EQ(page.cbList->currentIndex(), 2);
  EXPECT_EQ(page.cbEx->currentIndex(), 2);  // extended combo boxes have no default
}

TEST(FormIncl, DefaultsSkipHintsThatDoNotConvert) {
  TTestPage page;
  SetHint(page.etPI, "");        // an empty text is a valid default: empties
  SetHint(page.seSpin, "many");
  SetHint(page.cbFlag, "ja");
  SetHint(page.cbList, "");      // empty: the selection stays
  page.cbFlag->setChecked(true);
  // A hint that does not convert leaves that control as it is without stopping the walk.
  page.LoadDefaults();
  EXPECT_TRUE(page.etPI->text().isEmpty());
  EXPECT_EQ(page.seSpin->value(), 3);
  EXPECT_TRUE(page.cbFlag->isChecked());
  EXPECT_EQ(page.cbList->currentIndex(), 1);
  EXPECT_TRUE(page.rbB->isChecked());  // the others still get theirs
}

TEST_F(SettingsFiles, CurrentIniRoundTripWithCyrillicIsCp1251AndOwnerOnly) {
  {
    TTestPage page;
    page.etPI->setText("Привет, мир");
    page.meSafe->setText("23:59");
    page.cbFlag->setChecked(true);
    page.rbB->setChecked(true);
    page.cbList->setCurrentIndex(3);
    TIniFile ini = OpenCurrentIni();
    page.SaveSettings(ini);
    // Nothing reaches disk until UpdateFile.
    ini.UpdateFile();
  }
  const fs::path path = dir / "current.ini";
  ASSERT_EQ(CurrentIniPath(), path.string());
  EXPECT_EQ(ModeOf(path), 0600u);
  const std::string bytes = ReadBytes(path);
  // The file holds the cp1251 bytes of the key and value, not UTF-8.
  EXPECT_NE(bytes.find(Utf8ToCp1251("etPI=Привет, мир")), std::string::npos);
  EXPECT_EQ(bytes.find("Привет"), std::string::npos);  // no UTF-8 on disk

  TTestPage again;
  TIniFile ini = OpenCurrentIni();
  again.LoadSettings(ini);
  EXPECT_EQ(again.etPI->text(), "Привет, мир");
  EXPECT_EQ(again.meSafe->text(), "23:59");
  EXPECT_TRUE(again.cbFlag->isChecked());
  EXPECT_TRUE(again.rbB->isChecked());
  EXPECT_FALSE(again.rbA->isChecked());
  EXPECT_EQ(again.cbList->currentIndex(), 3);
}

TEST_F(SettingsFiles, ExportKeepsOtherSectionsAndImportReadsNsPoint) {
  const fs::path path = dir / "export.ini";
  WriteBytes(path, Utf8ToCp1251("[formMain]\r\nLanguage=2\r\nRTS=1\r\n[Другое]\r\nКлюч=значение\r\n"
                                "[FORMTEST]\r\nold=1\r\netPI=5\r\n"));
  ::chmod(path.c_str(), 0644);
  TTestPage a("formTest"), b("formOther");
  a.etPI->setText("77");
  b.cbFlag->setChecked(true);
  // Two pages go into one file, each into its own section. The last argument decides what
  // FormNSPoint/nspoint holds (1 here, empty below).
  ExportSettings(path.string(), {&a, &b}, true);
  EXPECT_EQ(ModeOf(path), 0600u);

  TIniFile ini(path.string());
  EXPECT_EQ(ini.ReadInteger("formMain", "Language", 0), 2);
  EXPECT_TRUE(ini.ReadBool("formMain", "RTS", false));
  // A Cyrillic key written capitalized is found in lower case.
  EXPECT_EQ(ini.ReadString("Другое", "ключ", ""), "значение");
  // Keys in the page's section that the page does not know stay untouched.
  EXPECT_EQ(ini.ReadString("formTest", "old", ""), "1");
  EXPECT_EQ(ini.ReadString("formTest", "etPI", ""), "77");  // replaced in its section
  // The file's three sections plus formOther and FormNSPoint; the FORMTEST section is reused, not
  // doubled.
  EXPECT_EQ(ini.ReadSections().size(), 5u);  // formOther and FormNSPoint added
  EXPECT_TRUE(ini.ReadBool("formOther", "cbFlag", false));
  EXPECT_EQ(ini.ReadString("FormNSPoint", "nspoint", ""), "1");

  TTestPage c("formTest"), d("formOther");
  // Import succeeds here, where the export wrote nspoint as 1, and fails below where it is empty.
  EXPECT_TRUE(ImportSettings(path.string(), {&c, &d}));
  EXPECT_EQ(c.etPI->text(), "77");
  EXPECT_TRUE(d.cbFlag->isChecked());

  ExportSettings(path.string(), {&a}, false);
  EXPECT_EQ(TIniFile(path.string()).ReadString("FormNSPoint", "nspoint", "?"), "");
  EXPECT_FALSE(ImportSettings(path.string(), {&c}));
}

TEST_F(SettingsFiles, SavedLogIsCp1251WithCrLfAndOwnerOnly) {
  const fs::path path = dir / "log.txt";
  // Longer old content with open permissions: the save must cut it and narrow the mode.
  WriteBytes(path, "old and longer content that must go away\r\n");
  ::chmod(path.c_str(), 0644);
  SaveLogFile(path.string(), {"12.12.2026 14:00:00 #Modem<-: +v", "Ошибка при подключении: нет"});
  EXPECT_EQ(ModeOf(path), 0600u);
  // cp1251 bytes, CRLF after every line including the last.
  EXPECT_EQ(ReadBytes(path), Utf8ToCp1251("12.12.2026 14:00:00 #Modem<-: +v\r\n"
                                          "Ошибка при подключении: нет\r\n"));
  // An empty list still creates the file with owner-only mode.
  SaveLogFile((dir / "new.txt").string(), {});
  EXPECT_EQ(ModeOf(dir / "new.txt"), 0600u);
  // A folder that does not exist makes the save throw rather than return quietly.
  EXPECT_THROW(SaveLogFile((dir / "missing" / "x.txt").string(), {"a"}), std::runtime_error);
}

TEST(InputController, KeyFilters) {
  const struct {
    char16_t key;
    bool digit, hex;
  } cases[] = {{u'7', true, true}, {u'0', true, true}, {8, true, true},  {u'a', false, true},
               {u'F', false, true}, {u'g', false, false}, {u' ', false, false}, {u'я', false, false},
               {u'-', false, false}};
  // The filters change the character in place, turning a refused one into QChar(0). Backspace (8)
  // passes both, a to f pass the hex filter in either case, and a Cyrillic letter passes neither.
  for (const auto& c : cases) {
    QChar k(c.key);
    TInputController::DigitKeyFilter(nullptr, k);
    EXPECT_EQ(k, c.digit ? QChar(c.key) : QChar(0)) << int(c.key);
    QChar h(c.key);
    TInputController::HexKeyFilter(nullptr, h);
    EXPECT_EQ(h, c.hex ? QChar(c.key) : QChar(0)) << int(c.key);  // case unchanged
  }
}

TEST(InputController, AttachedFilterSwallowsTypedCharacters) {
  QLineEdit digits, hex;
  TInputController::AttachDigitFilter(&digits);
  TInputController::AttachHexFilter(&hex);
  auto type = [](QLineEdit& e, const QString& text) {
    for (QChar c : text) {
      // Key code 0 with text: only the typed character reaches the filter.
      QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
      QApplication::sendEvent(&e, &press);
    }
  };
  type(digits, "1a2-3");
  type(hex, "0aG1fz");
  EXPECT_EQ(digits.text(), "123");
  EXPECT_EQ(hex.text(), "0a1f");
  // Backspace and keys that type nothing still work.
  QKeyEvent back(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier, QString(QChar(8)));
  QApplication::sendEvent(&digits, &back);
  QKeyEvent left(QEvent::KeyPress, Qt::Key_Home, Qt::NoModifier);
  QApplication::sendEvent(&digits, &left);
  type(digits, "9");
  EXPECT_EQ(digits.text(), "912");
}

TEST(InputController, FilteredEditKeepsTheWindowKeys) {
  QWidget window;
  auto* first = new QLineEdit(&window);
  auto* second = new QLineEdit(&window);
  auto* layout = new QVBoxLayout(&window);
  layout->addWidget(first);
  layout->addWidget(second);
  TInputController::AttachDigitFilter(first);
  window.show();
  // The window must be shown and active for setFocus and the Tab move to take effect.
  QApplication::setActiveWindow(&window);
  first->setFocus();
  ASSERT_EQ(QApplication::focusWidget(), first);

  int returns = 0;
  QObject::connect(first, &QLineEdit::returnPressed, [&] { ++returns; });
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
  QApplication::sendEvent(first, &enter);
  EXPECT_EQ(returns, 1);  // a dialog's default button still answers Enter

  // Delete removes a character even when the system gives it a text.
  first->setText("123");
  first->setCursorPosition(0);
  // The Delete key carries the DEL character 0x7F as text; it must still delete and not be refused
  // as a typed character.
  QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier, QString(QChar(0x7F)));
  QApplication::sendEvent(first, &del);
  EXPECT_EQ(first->text(), "23");

  // The editing shortcuts stay the edit's: Ctrl+A selects all, a digit then replaces it.
  QKeyEvent selectAll(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier, QString(QChar(1)));
  QApplication::sendEvent(first, &selectAll);
  EXPECT_EQ(first->selectedText(), "23");

  // Tab moves focus to the next edit and types nothing.
  QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier, "\t");
  QApplication::sendEvent(first, &tab);
  EXPECT_EQ(QApplication::focusWidget(), second);
  EXPECT_EQ(first->text(), "23");
}

// The filters take typed characters only: shortcuts keep working, and text
// put in by pasting (keys, menu, a drop) goes through the field's rule.
TEST(InputController, ShortcutsPassAndPastedTextFollowsTheRule) {
  QLineEdit digits, hex;
  TInputController::AttachDigitFilter(&digits);
  TInputController::AttachHexFilter(&hex);
  QClipboard* clip = QGuiApplication::clipboard();
  auto keys = [](QLineEdit& e, int key, Qt::KeyboardModifiers mods, const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(&e, &press);
  };

  digits.setText("4567");
  // Each Ctrl shortcut sends the control character the system gives it (1, 3, 24, 26).
  keys(digits, Qt::Key_A, Qt::ControlModifier, QString(QChar(1)));  // select all
  EXPECT_EQ(digits.selectedText(), "4567");
  keys(digits, Qt::Key_C, Qt::ControlModifier, QString(QChar(3)));  // copy
  EXPECT_EQ(clip->text(), "4567");
  keys(digits, Qt::Key_X, Qt::ControlModifier, QString(QChar(24)));  // cut
  EXPECT_EQ(digits.text(), "");
  keys(digits, Qt::Key_Z, Qt::ControlModifier, QString(QChar(26)));  // undo
  EXPECT_EQ(digits.text(), "4567");

  const struct {
    QLineEdit* edit;
    const char* before;
    const char* clipboard;
    int key;
    Qt::KeyboardModifiers mods;
    const char* after;
  } pastes[] = {
      {&digits, "", "12a-3", Qt::Key_V, Qt::ControlModifier, "123"},
      {&digits, "77", "abc", Qt::Key_V, Qt::ControlModifier, "77"},
      {&digits, "9", " 4 5 ", Qt::Key_Insert, Qt::ShiftModifier, "945"},
      {&hex, "", "0x1F-zz-aB", Qt::Key_V, Qt::ControlModifier, "01FaB"},
  };
  for (const auto& c : pastes) {
    c.edit->setText(c.before);
    clip->setText(c.clipboard);
    // Ctrl+V brings control character 22 as text; Shift+Insert brings none.
    keys(*c.edit, c.key, c.mods, c.key == Qt::Key_V ? QString(QChar(22)) : QString());
    EXPECT_EQ(c.edit->text(), c.after) << c.clipboard;
  }
  // Undo after the third paste ("9" + "45") goes back to "9" in one step.
  keys(digits, Qt::Key_Z, Qt::ControlModifier, QString(QChar(26)));  // a paste is one undo step
  EXPECT_EQ(digits.text(), "9");
  EXPECT_EQ(hex.text(), "01FaB");

  // The edit's own menu: its Paste goes through the rule, the rest stays.
  digits.setText("");
  clip->setText("5x6");
  // The edit is shown so mapToGlobal and the popup menu work.
  digits.show();
  QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(2, 2), digits.mapToGlobal(QPoint(2, 2)));
  QApplication::sendEvent(&digits, &menuEvent);
  auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  ASSERT_NE(menu, nullptr);
  QAction* paste = nullptr;
  for (QAction* a : menu->actions())
    if (a->text().startsWith(QCoreApplication::translate("QLineEdit", "&Paste"))) paste = a;
  ASSERT_NE(paste, nullptr);
  // The filtered menu keeps every action of the standard one.
  EXPECT_EQ(menu->actions().size(), digits.createStandardContextMenu()->actions().size());
  paste->trigger();
  menu->close();
  EXPECT_EQ(digits.text(), "56");

  // Text dropped from elsewhere.
  digits.setText("");
  QMimeData dropped;
  dropped.setText("7-8");
  QDragEnterEvent enter(QPoint(2, 2), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&digits, &enter);
  // The drag must be accepted before the drop is delivered.
  ASSERT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(2, 2), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&digits, &drop);
  EXPECT_EQ(digits.text(), "78");
}

TEST(InputController, ClampEdit) {
  const struct {
    const char* text;
    const char* result;
  } cases[] = {{"abc", "255"}, {"5", "10"}, {" 300 ", "255"}, {"100", "100"}, {"", "255"},
               {"-4", "10"}};
  for (const auto& c : cases) {
    QLineEdit e(c.text);
    TInputController::ClampEdit(&e, 10, 255, 255);
    EXPECT_EQ(e.text(), c.result) << c.text;
  }
  TMaskEdit mask;
  mask.setText("5");
  TInputController::ClampEdit(&mask, 10, 255, 255);
  EXPECT_EQ(mask.text(), "5");  // only plain edits
  QSpinBox spin;
  TInputController::ClampEdit(&spin, 10, 255, 255);
  // A spin box is not a plain edit and keeps its value of 0.
  EXPECT_EQ(spin.value(), 0);
}

}  // namespace

// The typing limit of a field holds for typing and pasting only; a value set by
// the program (a panel read, a settings file) is never cut.
TEST(FieldRows, TypingLimitNeverCutsAValueSetByTheProgram) {
  QLineEdit edit;
  // Limits typing to 4 characters.
  SetTypingLimit(&edit, 4);
  edit.setText("10000");
  EXPECT_EQ(edit.text(), "10000");
  auto type = [&edit](int key, const QString& text) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(&edit, &press);
  };
  edit.setText("12");
  edit.end(false);
  // Qt::Key_0 plus the digit gives the key code of that digit; "5" is refused once the text has 4
  // characters.
  for (char c : std::string("345")) type(Qt::Key_0 + (c - '0'), QString(QChar(c)));
  EXPECT_EQ(edit.text(), "1234");
  edit.setText("10000");
  edit.end(false);
  // Backspace sends no text but still shortens a value longer than the limit.
  type(Qt::Key_Backspace, QString());  // shortening is always allowed
  EXPECT_EQ(edit.text(), "1000");
  // After a longer value set by the program, typing is still limited.
  edit.setText("10000");
  edit.end(false);
  type(Qt::Key_1, "1");
  EXPECT_EQ(edit.text(), "10000");
  // The longer value set by the program still counts as acceptable input.
  EXPECT_TRUE(edit.hasAcceptableInput());
}
