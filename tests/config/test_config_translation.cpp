// Language switching: every translated identifier of every form of this folder's
// dialogs changes with the language and comes back; the dispatcher's signals; the
// language file (our own format) and the one shipped beside the program.
#include <filesystem>
#include <fstream>

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "config/window/dlg_connect.h"
#include "config/window/dlg_splash.h"
#include "config/window/f_param.h"
#include "config/window/form_about.h"
#include "config/window/form_main.h"
#include "config/window/form_mkey_change.h"
#include "config/window/terminal_form.h"
#include "config/window/translation.h"
#include "platform/codepage.h"
#include "platform/ini_file.h"
#include "link/shared_texts.h"
#include "platform/language.h"
#include "platform/program_folder.h"

namespace fs = std::filesystem;

namespace {

// Records the integer argument of every emission of a signal.
struct TSpy {
  // One entry per emission, in order; an emission without arguments records 0.
  std::vector<int> values;
  QMetaObject::Connection link;
  template <class Obj, class Sig>
  TSpy(Obj* o, Sig sig) {
    // The generic lambda takes whatever the signal passes, and Arg turns it into the recorded
    // number: nothing gives 0 and one int gives that int. A signal with any other argument list
    // does not compile. The lambda captures this, so a spy must stay where it was built for as
    // long as it is connected.
    link = QObject::connect(o, sig, [this](auto... args) { values.push_back(Arg(args...)); });
  }
  // Disconnecting here keeps a later emission from writing into a destroyed spy through the
  // captured pointer.
  ~TSpy() { QObject::disconnect(link); }
  static int Arg() { return 0; }
  static int Arg(int v) { return v; }
  int count() const { return static_cast<int>(values.size()); }
};

// What a table identifier shows on the form right now.
QString Shown(TFormTranslator& t, const QString& Id, bool* Found) {
  QWidget* form = t.Form();
  // An identifier is "Control.Property", split at its last dot: "Button1.Caption" gives control
  // "Button1" and property "Caption".
  const qsizetype dot = Id.lastIndexOf('.');
  const QString control = Id.left(dot), prop = Id.mid(dot + 1);
  // A control name equal to the form's own name means a property of the form itself, such as its
  // window title.
  QObject* o = control == form->objectName() ? form : form->findChild<QObject*>(control);
  *Found = o != nullptr;
  if (!o) return {};
  // Hint is the tooltip of a widget; any other object is read as an action's tooltip.
  if (prop == "Hint") return qobject_cast<QWidget*>(o) ? static_cast<QWidget*>(o)->toolTip()
                                                       : static_cast<QAction*>(o)->toolTip();
  // Items is every combo box item, one per line, in item order. A non-combo object gives an empty
  // string.
  if (prop == "Items") {
    QStringList items;
    auto* c = qobject_cast<QComboBox*>(o);
    for (int i = 0; c && i < c->count(); ++i) items << c->itemText(i);
    return items.join('\n');
  }
  // Columns is the tree widget's header texts, one per line.
  if (prop == "Columns") {
    QStringList cols;
    if (auto* tw = qobject_cast<QTreeWidget*>(o))
      for (int i = 0; i < tw->columnCount(); ++i) cols << tw->headerItem()->text(i);
    return cols.join('\n');
  }
  // The order of these checks matters. A menu is a pop-up window, so it must be caught before the
  // window test or its window title would be read instead of its title. A top-level form is caught
  // before the label and button tests.
  if (auto* m = qobject_cast<QMenu*>(o)) return m->title();
  if (auto* w = qobject_cast<QWidget*>(o); w && w->isWindow()) return w->windowTitle();
  if (auto* l = qobject_cast<QLabel*>(o)) return l->text();
  if (auto* b = qobject_cast<QAbstractButton*>(o)) return b->text();
  if (auto* g = qobject_cast<QGroupBox*>(o)) return g->title();
  if (auto* a = qobject_cast<QAction*>(o)) return a->text();
  return {};
}

class Translation : public ::testing::Test {
 protected:
  // The dispatcher is one instance shared by all tests, so each test starts and ends in language 1
  // to leave no state behind.
  void SetUp() override { TLangDispatcher::Instance().SetActiveLanguage(1); }
  void TearDown() override { TLangDispatcher::Instance().SetActiveLanguage(1); }
};

// Every identifier of a control property shows the active language's text.
void ExpectShowsLanguage(TFormTranslator& t, int Lang, const char* Step) {
  for (const auto& e : t.Table().Entries()) {
    // Identifiers without a dot are plain strings read through Str, not control properties, so
    // they have nothing to compare on screen.
    if (!e.Id.contains('.')) continue;
    bool found = false;
    const QString shown = Shown(t, e.Id, &found);
    EXPECT_TRUE(found) << t.Form()->objectName().toStdString() << " " << e.Id.toStdString();
    // Text is indexed from 0 while dispatcher languages count from 1: language 1 shows Text[0]
    // (Russian) and language 2 shows Text[1] (English).
    EXPECT_EQ(shown, e.Text[Lang]) << Step << ": " << t.Form()->objectName().toStdString() << " "
                                   << e.Id.toStdString();
  }
}

TEST_F(Translation, EveryFormSwitchesToEnglishAndBack) {
  TdlgConnect connect(nullptr, [] { return std::vector<TPortEntry>{}; });
  TdlgSplash splash;
  TfParam param;
  TFormAbout about;
  TFormTranslator* translators[] = {connect.siLang1, splash.siLang1, param.siLang1, about.siLang1};
  int differing = 0;
  for (TFormTranslator* t : translators) {
    // Counting entries whose two texts differ keeps the test from passing emptily: if both
    // languages had the same texts, the comparison after a switch would prove nothing.
    for (const auto& e : t->Table().Entries()) differing += e.Text[0] != e.Text[1];
    ExpectShowsLanguage(*t, 0, "start");
  }
  EXPECT_GT(differing, 10);

  // Both spies exist before the first switch, so each counts exactly the two switches below.
  TSpy changed(&TLangDispatcher::Instance(), &TLangDispatcher::LanguageChanged);
  TSpy connectChanged(connect.siLang1, &TFormTranslator::ChangeLanguage);
  TLangDispatcher::Instance().SetActiveLanguage(2);
  EXPECT_EQ(TLangDispatcher::Instance().ActiveLanguage(), 2);
  EXPECT_EQ(ActiveLanguage(), TLanguage::English);
  for (TFormTranslator* t : translators) ExpectShowsLanguage(*t, 1, "English");
  // Literal texts checked directly, so a table that was wrong in both places would still fail
  // here.
  EXPECT_EQ(connect.windowTitle(), "Connect to Korvant2");
  EXPECT_EQ(param.cbLanguage->itemText(0), "Russian");

  TLangDispatcher::Instance().SetActiveLanguage(1);
  for (TFormTranslator* t : translators) ExpectShowsLanguage(*t, 0, "back");
  EXPECT_EQ(connect.rb2->text(), "GSM - модем");
  ASSERT_EQ(changed.count(), 2);
  // LanguageChanged carries the new language number: 2 for the switch to English, then 1 for the
  // switch back.
  EXPECT_EQ(changed.values[0], 2);
  EXPECT_EQ(changed.values[1], 1);
  // Each open form's translator also emits its own ChangeLanguage once per switch.
  EXPECT_EQ(connectChanged.count(), 2);
}

TEST_F(Translation, SameLanguageOrUnknownNumberChangesNothing) {
  TSpy changed(&TLangDispatcher::Instance(), &TLangDispatcher::LanguageChanged);
  // Setting the language already active emits nothing. So do 0 and 3, which lie outside the valid
  // numbers 1 and 2, and the active language stays 1.
  TLangDispatcher::Instance().SetActiveLanguage(1);
  TLangDispatcher::Instance().SetActiveLanguage(0);
  TLangDispatcher::Instance().SetActiveLanguage(3);
  EXPECT_EQ(changed.count(), 0);
  EXPECT_EQ(TLangDispatcher::Instance().ActiveLanguage(), 1);
}

TEST_F(Translation, FormCreatedAfterASwitchStartsInTheActiveLanguage) {
  // The switch happens before the splash exists, so its translator must apply the active language
  // when the form is built.
  TLangDispatcher::Instance().SetActiveLanguage(2);
  TdlgSplash splash;
  EXPECT_EQ(splash.windowTitle(), "Connection");
  EXPECT_EQ(splash.CancelBtn->text(), "Cancel");
}

TEST_F(Translation, RussianOnlyDialogsStayRussian) {
  TformMKeyChange mkey;
  TTerminalForm terminal;
  // These two dialogs are expected to show only Russian texts, whatever the active language.
  TLangDispatcher::Instance().SetActiveLanguage(2);
  EXPECT_EQ(mkey.windowTitle(), "Изменение мастер ключа");
  EXPECT_EQ(mkey.CancelBtn->text(), "Отмена");
  EXPECT_EQ(terminal.windowTitle(), "Скрытый терминал (недокументированная фича)");
  EXPECT_EQ(terminal.SendButton->text(), "Послать");
}

TEST_F(Translation, SameIdentifierOnTwoFormsKeepsItsOwnText) {
  TdlgSplash splash;
  TfParam param;
  // Str takes the language index explicitly. Each form has its own table, so the same identifier
  // gives different texts on two forms.
  EXPECT_EQ(splash.siLang1->Str("Button1.Caption", 1), "Button1");
  EXPECT_EQ(param.siLang1->Str("Button1.Caption", 1), "OK");
  // Without an index, Str returns the active language's text, which is Russian here. An unknown
  // identifier gives an empty string.
  EXPECT_EQ(splash.siLang1->Str("CancelBtn.Caption"), "Отмена");
  EXPECT_TRUE(splash.siLang1->Str("no such id").isEmpty());
}

TTranslationTable OwnerTable() {
  TTranslationTable t("testOwner");
  // Caption returns the table, so entries chain. Each entry holds the Russian text, then the
  // English one, under the form name "testOwner".
  t.Caption("Button1", "Пуск", "Start").Caption("mnuTest", "Файл", "File");
  return t;
}

TEST_F(Translation, FormInsideAFormKeepsItsOwnControlsAndMenusTakeTheirTitles) {
  QWidget owner;
  owner.setObjectName("testOwner");
  // The nested splash also has a child named Button1 and comes first among the owner's children. A
  // plain lookup by name would find the splash's button first, so the checks below show the
  // translator leaves the inner form's controls alone.
  auto* splash = new TdlgSplash(&owner);  // created first, so met first
  auto* box = new QGroupBox(&owner);
  auto* button = new QPushButton(box);
  button->setObjectName("Button1");
  auto* menu = new QMenu(&owner);  // a pop-up window of its own
  menu->setObjectName("mnuTest");
  // The translator is a child of owner and is deleted with it. Apply puts the active language's
  // texts on the controls immediately.
  auto* translator = new TFormTranslator(&owner, "testOwner", &OwnerTable);
  translator->Apply();
  EXPECT_EQ(button->text(), "Пуск");
  EXPECT_EQ(splash->Button1->text(), "Button1");
  // The menu's title is read through its menu action.
  EXPECT_EQ(menu->menuAction()->text(), "Файл");
  TLangDispatcher::Instance().SetActiveLanguage(2);
  EXPECT_EQ(button->text(), "Start");
  EXPECT_EQ(menu->menuAction()->text(), "File");
  // After the switch, the inner splash still keeps its own table's text for Button1 while its
  // translator turns CancelBtn to English.
  EXPECT_EQ(splash->Button1->text(), "Button1");
  EXPECT_EQ(splash->CancelBtn->text(), "Cancel");
}

TEST_F(Translation, ParametersDialogSwitchesAndReportsTheNumber) {
  TfParam param;
  TdlgSplash splash;
  TSpy selected(&param, &TfParam::LanguageSelected);
  // Combo index i selects language i + 1, so index 1 is English. Sending activated stands in for a
  // user's pick.
  param.cbLanguage->setCurrentIndex(1);
  emit param.cbLanguage->activated(1);
  EXPECT_EQ(TLangDispatcher::Instance().ActiveLanguage(), 2);
  EXPECT_EQ(splash.Panel1->text(), "Connection status");
  EXPECT_EQ(param.Label24->text(), "Select language:");
  // The switch refills the combo with translated items, and the current index must be put back
  // afterwards.
  EXPECT_EQ(param.cbLanguage->currentIndex(), 1);  // the selection survives the new items
  // Picking the language already active changes nothing and still reports it.
  emit param.cbLanguage->activated(1);
  // LanguageSelected is emitted on every pick, including a pick of the language already active,
  // with the dispatcher's language number.
  ASSERT_EQ(selected.count(), 2);
  EXPECT_EQ(selected.values[0], 2);
  EXPECT_EQ(selected.values[1], 2);
  param.cbLanguage->setCurrentIndex(0);
  // Calling the handler directly does what the activated signal does.
  param.cbLanguageChange();
  EXPECT_EQ(TLangDispatcher::Instance().ActiveLanguage(), 1);
  EXPECT_EQ(selected.values.back(), 1);
}

// The parameters dialog is as wide as its whole title in either language, and
// fixed at that size.
TEST_F(Translation, ParametersDialogHoldsItsWholeTitle) {
  TfParam param;
  param.show();
  for (int lang : {1, 2, 1}) {
    TLangDispatcher::Instance().SetActiveLanguage(lang);
    // Processing events lets the dialog resize to its new texts before it is measured.
    QCoreApplication::processEvents();
    QFont bold = param.font();
    bold.setBold(true);
    const int title = QFontMetrics(bold).horizontalAdvance(param.windowTitle());
    // The title is measured in bold, and the test allows two title-bar heights on top of that
    // width.
    EXPECT_GE(param.width(), title + 2 * param.style()->pixelMetric(QStyle::PM_TitleBarHeight))
        << param.windowTitle().toStdString();
    EXPECT_GE(param.width(), param.layout()->sizeHint().width());
    EXPECT_GE(param.height(), param.layout()->sizeHint().height());
    // Equal minimum and maximum sizes mean the dialog cannot be resized.
    EXPECT_EQ(param.minimumSize(), param.maximumSize());
  }
}

// Qt's own dialogs (file dialogs, message box buttons) speak the interface
// language too: Russian from Qt's translations, English as Qt has it.
TEST_F(Translation, QtOwnTextsFollowTheLanguage) {
  TfParam param;
  const auto yes = [] {
    QMessageBox box;
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    return box.button(QMessageBox::Yes)->text();
  };
  const auto saveAs = [] { return QCoreApplication::translate("QFileDialog", "Save As"); };
  EXPECT_EQ(saveAs(), "Сохранить как");
  // Qt's Russian button text keeps its mnemonic ampersand.
  EXPECT_EQ(yes(), "&Да");
  param.cbLanguage->setCurrentIndex(1);
  param.cbLanguageChange();
  EXPECT_EQ(saveAs(), "Save As");
  EXPECT_EQ(yes(), "&Yes");
  param.cbLanguage->setCurrentIndex(0);
  param.cbLanguageChange();
  EXPECT_EQ(saveAs(), "Сохранить как");
}

class LanguageFile : public Translation {
 protected:
  void SetUp() override {
    Translation::SetUp();
    // The process id in the folder name keeps concurrent test runs from sharing files.
    dir = fs::temp_directory_path() / ("kortuner_h7_sil_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // Every table as built in, to put back afterwards.
    for (const auto& [form, builder] : TTableRegistrar::All()) TTranslationStore::Instance().Table(form, builder);
    TTranslationStore::Instance().SaveFile((dir / "builtin.sil").string());
  }
  void TearDown() override {
    // Reloading the built-in texts undoes whatever file a test loaded into the shared store. This
    // must happen before the folder holding that file is removed.
    TLangDispatcher::Instance().LoadAllFromFile((dir / "builtin.sil").string());
    fs::remove_all(dir);
    Translation::TearDown();
  }
  fs::path dir;
};

TEST_F(LanguageFile, SavedTablesLoadBackUnchanged) {
  TdlgConnect connect(nullptr, [] { return std::vector<TPortEntry>{}; });
  TFormAbout about;
  // A copy taken before the load, compared entry by entry in both languages afterwards.
  const TTranslationTable before = connect.siLang1->Table();
  TLangDispatcher::Instance().LoadAllFromFile((dir / "builtin.sil").string());
  for (const auto& e : before.Entries())
    for (int lang = 0; lang < 2; ++lang)
      EXPECT_EQ(connect.siLang1->Str(e.Id, lang), e.Text[lang]) << e.Id.toStdString();
  // Blanks at the ends and line breaks survive the file.
  EXPECT_EQ(connect.CheckBox1->text(), "Ждать готовности устройства ");
  EXPECT_TRUE(about.Label1->text().contains('\n'));
  const std::string bytes = [&] {
    std::ifstream in(dir / "builtin.sil", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }();
  // The file is written in code page 1251, so the expected line is converted before searching the
  // raw bytes.
  EXPECT_NE(bytes.find(Utf8ToCp1251("Label1.Caption=Com-порт:")), std::string::npos);
}

TEST_F(LanguageFile, FileTextsReplaceTheTablesOfOpenAndLaterForms) {
  TdlgConnect connect(nullptr, [] { return std::vector<TPortEntry>{}; });
  {
    std::ofstream out(dir / "edited.sil", std::ios::binary);
    // The section is "form:language", and both section and key are written in another letter case
    // than the tables use. A quoted value keeps its blanks at both ends.
    out << Utf8ToCp1251("; edited by a translator\r\n[DLGCONNECT:English]\r\nlabel1.caption=Serial port:\r\n"
                        "[dlgSplash:Russian]\r\nCancelBtn.Caption=\"  Прервать  \"\r\n");
  }
  TLangDispatcher::Instance().LoadAllFromFile((dir / "edited.sil").string());
  // The file names only the English text of this label, so the Russian text stays as built in.
  EXPECT_EQ(connect.Label1->text(), "Com-порт:");  // Russian unchanged
  TdlgSplash splash;
  EXPECT_EQ(splash.CancelBtn->text(), "  Прервать  ");
  TLangDispatcher::Instance().SetActiveLanguage(2);
  EXPECT_EQ(connect.Label1->text(), "Serial port:");
  // A text the file does not mention keeps its built-in value.
  EXPECT_EQ(connect.Label3->text(), "Connection type and parameters:");
}

TTranslationTable LateTable() {
  TTranslationTable t("testLate");
  t.Caption("Button1", "Пуск", "Start");
  return t;
}

TEST_F(LanguageFile, FormFirstCreatedAfterTheLoadTakesItsTextsInAnyLetterCase) {
  {
    std::ofstream out(dir / "late.sil", std::ios::binary);
    // The section and key differ from "testLate" and "Button1.Caption" only in letter case.
    out << "[TESTLATE:English]\r\nbutton1.caption=Go\r\n";
  }
  TLangDispatcher::Instance().LoadAllFromFile((dir / "late.sil").string());
  QWidget form;
  form.setObjectName("testLate");
  auto* button = new QPushButton(&form);
  button->setObjectName("Button1");
  auto* translator = new TFormTranslator(&form, "testLate", &LateTable);
  EXPECT_EQ(translator->Str("Button1.Caption", 1), "Go");
  // Texts the file leaves out come from the form's own builder.
  EXPECT_EQ(translator->Str("Button1.Caption", 0), "Пуск");
  TLangDispatcher::Instance().SetActiveLanguage(2);
  EXPECT_EQ(button->text(), "Go");
}

// The shared texts come from the language file like every other text: the
// message texts from the parameters dialog's sections, the page tree, error and
// help file texts from the main window's.
TEST_F(LanguageFile, SharedTextsAreTranslatedThere) {
  {
    std::ofstream out(dir / "shared.sil", std::ios::binary);
    out << Utf8ToCp1251("[fParam:English]\r\nstrstr13=The line is busy\r\nSTRSTR41=Yes\r\n"
                        "[formMain:Russian]\r\nstrz3=Приемник GPS\r\nstrer1=Порт не открыт!\r\n"
                        "[formMain:English]\r\nstrpopupFile=K2HelpEn.hlp\r\n");
  }
  QTemporaryDir folder;
  // The program folder points at an empty temporary folder while the window exists, and is reset
  // afterwards.
  OverrideProgramFolder(folder.path().toStdString());
  // The test expects this reference to keep the values it had before the load.
  const TSharedTexts& before = SharedTexts();
  {
    TformMain window;
    window.Timer2->stop();
    TLangDispatcher::Instance().LoadAllFromFile((dir / "shared.sil").string());
    EXPECT_EQ(SharedTexts().strz3, "Приемник GPS");
    EXPECT_EQ(SharedTexts().strer1, "Порт не открыт!");
    // The file changes only the English text of strstr13, so the Russian one stays as built in.
    EXPECT_EQ(SharedTexts().strstr13, "ОШИБКА! Линия занята(BUSY)!");  // only English changed
    // The page tree's item takes the loaded strz3 text while the window is open.
    EXPECT_EQ(window.tv1->topLevelItem(2)->text(0), "Приемник GPS");
    // A set taken before the load stays as it was.
    EXPECT_EQ(before.strz3, "Настройка GPS приемника");
    TLangDispatcher::Instance().SetActiveLanguage(2);
    EXPECT_EQ(SharedTexts().strstr13, "The line is busy");
    EXPECT_EQ(SharedTexts().strstr41, "Yes");
    // strstr42 is not in the file, so the built-in English text remains.
    EXPECT_EQ(SharedTexts().strstr42, "NO");
    EXPECT_EQ(SharedTexts().strpopupFile, "K2HelpEn.hlp");
    EXPECT_EQ(window.tv1->topLevelItem(2)->text(0), "GPS receiver setup");
  }
  OverrideProgramFolder("");
}

TEST_F(LanguageFile, ShippedFileHoldsTheSharedTexts) {
  // ReadString takes a section, a key and the value to return when the key is absent.
  TIniFile ini(KORTUNER_SIL_FILE);
  EXPECT_EQ(ini.ReadString("fParam:Russian", "strstr13", ""), "ОШИБКА! Линия занята(BUSY)!");
  EXPECT_EQ(ini.ReadString("fParam:English", "strstr43", ""), "Settings saving complete");
  EXPECT_EQ(ini.ReadString("formMain:English", "strz4", ""), "Events, outputs setup");
  EXPECT_EQ(ini.ReadString("formMain:Russian", "strer4", ""),
            "ОШИБКА! Прошивка не обновлена! Не удалось активировать загрузчик.");
  EXPECT_EQ(ini.ReadString("formMain:Russian", "strpopupFile", ""), "K2Help.hlp");
}

TEST_F(LanguageFile, MissingFileThrowsAndChangesNothing) {
  TdlgConnect connect(nullptr, [] { return std::vector<TPortEntry>{}; });
  // A missing file raises std::runtime_error.
  EXPECT_THROW(TLangDispatcher::Instance().LoadAllFromFile((dir / "none.sil").string()),
               std::runtime_error);
  EXPECT_EQ(connect.Label1->text(), "Com-порт:");
  // The file name remains "kortuner.sil" after the failed load.
  EXPECT_EQ(TLangDispatcher::Instance().FileName(), "kortuner.sil");
}

TEST_F(LanguageFile, ShippedFileHoldsEveryFormOfThisFolder) {
  const std::string shipped = KORTUNER_SIL_FILE;
  ASSERT_TRUE(fs::exists(shipped)) << shipped;
  TIniFile ini(shipped);
  for (const char* form : {"dlgConnect", "dlgSplash", "fParam", "FormAbout"}) {
    EXPECT_TRUE(ini.SectionExists(std::string(form) + ":Russian")) << form;
    EXPECT_TRUE(ini.SectionExists(std::string(form) + ":English")) << form;
  }
  EXPECT_EQ(ini.ReadString("fParam:English", "Label24.Caption", ""), "Select language:");
  TdlgConnect connect(nullptr, [] { return std::vector<TPortEntry>{}; });
  // The load and switch show that the shipped English texts reach a form already open.
  TLangDispatcher::Instance().LoadAllFromFile(shipped);
  TLangDispatcher::Instance().SetActiveLanguage(2);
  EXPECT_EQ(connect.rb1->text(), "Programming cable");
}

}  // namespace
