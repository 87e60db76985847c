// Kortuner's window around the sessions: settings files at start and exit,
// the automatic connect, the window state, languages and the terminal key.
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTreeWidget>
#include <sys/stat.h>

#include "config/f_param.h"
#include "config/terminal_form.h"
#include "config/translation.h"
#include "kortuner_fixture.h"
#include "platform/codepage.h"
#include "platform/ini_file.h"

namespace {

std::string ReadFileBytes(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll().toStdString();
}

void WriteFileBytes(const QString& path, const std::string& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

}  // namespace

class SettingsTest : public KortunerTest {
 protected:
  QString IniPath() const { return folder_.path() + "/current.ini"; }
};

TEST_F(SettingsTest, FirstStartUsesTheFormDefaults) {
  CreateWindow();
  TformCommon* p = window_->formCommon;
  EXPECT_EQ(p->etObjNum->text(), "0050");
  EXPECT_EQ(p->meSafemodon->text(), "010");
  EXPECT_EQ(p->etGPST->text(), "255");  // the form's value passes the field's rule too
  EXPECT_FALSE(p->cb->isChecked());
  EXPECT_TRUE(p->rb12->isChecked());
  EXPECT_FALSE(window_->FRtsFlag);
  EXPECT_EQ(window_->FLanguage, 1);
  EXPECT_TRUE(window_->N4->isVisible() == false);
  EXPECT_EQ(Panel(0), "Com-порт:");
  EXPECT_EQ(Panel(1), "Телефон:");
  EXPECT_EQ(Panel(2), "Версия прошивки:");
  EXPECT_TRUE(Idle());
}

TEST_F(SettingsTest, CurrentIniIsReadAtStartAndWrittenAtExit) {
  WriteFileBytes(IniPath(), Utf8ToCp1251("[Заметки]\r\nКлюч=Значение\r\n"
                                         "[formMain]\r\nRTS=1\r\nLanguage=-3\r\n"
                                         "[FORMCOMMON]\r\netObjNum=0077\r\ncb=1\r\netGPST=100\r\n"
                                         "[Update]\r\nUpdatePanelVersion=wepuno\r\n"));
  CreateWindow();
  TformCommon* p = window_->formCommon;
  EXPECT_EQ(p->etObjNum->text(), "0077");
  EXPECT_EQ(p->etGPST->text(), "100");
  EXPECT_TRUE(p->cb->isChecked());
  EXPECT_TRUE(window_->FRtsFlag);
  EXPECT_EQ(window_->FLanguage, 0);  // a negative number reads as 0
  EXPECT_TRUE(window_->N4->isVisible());

  p->etLat->setText("120");
  p->cb->setChecked(false);
  window_->FLanguage = 2;
  window_.reset();

  TIniFile ini(IniPath().toStdString());
  EXPECT_EQ(ini.ReadString("formCommon", "etLat", ""), "120");
  EXPECT_EQ(ini.ReadString("formCommon", "etObjNum", ""), "0077");
  EXPECT_FALSE(ini.ReadBool("formCommon", "cb", true));
  EXPECT_EQ(ini.ReadInteger("formMain", "Language", 0), 2);
  EXPECT_TRUE(ini.ValueExists("FormNSPoint", "nspoint"));
  EXPECT_EQ(ini.ReadString("Заметки", "Ключ", ""), "Значение");  // kept, in CP1251 on disk
  EXPECT_NE(ReadFileBytes(IniPath()).find(Utf8ToCp1251("Ключ=Значение")), std::string::npos);
  EXPECT_TRUE(ini.ReadBool("formMain", "RTS", false));  // never written, still there
  struct stat st {};
  ASSERT_EQ(stat(IniPath().toLocal8Bit().constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 077, 0u);  // may hold passwords: owner only

  // The next start reads what the last exit wrote.
  CreateWindow();
  EXPECT_EQ(window_->formCommon->etLat->text(), "120");
  EXPECT_EQ(window_->FLanguage, 2);
}

TEST_F(SettingsTest, TheConnectionDialogOpensBySelfOneSecondAfterStart) {
  const auto start = std::chrono::steady_clock::now();
  CreateWindow(/*autoConnect=*/true);
  bool seen = false;
  QTimer driver;
  driver.setInterval(10);
  QObject::connect(&driver, &QTimer::timeout, [&] {
    if (auto* dlg = dynamic_cast<TdlgConnect*>(QApplication::activeModalWidget())) {
      seen = true;
      dlg->CancelBtn->click();
    }
  });
  driver.start();
  ASSERT_TRUE(WaitUntil([&] { return seen; }));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(950));
  Pump(100);
  EXPECT_TRUE(Idle());
  TIniFile ini(IniPath().toStdString());
  EXPECT_TRUE(ini.ValueExists("Connect", "ComPort"));  // saved even after Cancel
  // Only once.
  seen = false;
  Pump(1300);
  EXPECT_FALSE(seen);
}

TEST_F(SettingsTest, WindowSizeSurvivesARestart) {
  CreateWindow();
  window_->resize(731, 517);
  Pump(50);
  window_.reset();
  EXPECT_TRUE(QFile::exists(folder_.path() + "/windows.ini"));
  CreateWindow();
  EXPECT_EQ(window_->size(), QSize(731, 517));
}

TEST_F(SettingsTest, LanguageSwitchChangesTheWindowAndBack) {
  CreateWindow();
  TLangDispatcher& d = TLangDispatcher::Instance();
  d.SetActiveLanguage(2);
  EXPECT_EQ(window_->tv1->topLevelItem(0)->text(0), "Common");
  EXPECT_EQ(window_->tbtnRead->text(), "Read");
  EXPECT_TRUE(window_->windowTitle().startsWith("Korvant-2 setup program v"));
  EXPECT_EQ(window_->windowTitle().count(" v"), 1);
  EXPECT_EQ(window_->formCommon->lbetObjNum->text(), "Object number");
  EXPECT_EQ(Panel(0), "Com-port:");
  EXPECT_EQ(window_->mnuFile->menuAction()->text(), "File");
  EXPECT_EQ(window_->mnuConnections->menuAction()->text(), "Connection");
  EXPECT_EQ(window_->mnuHelp->menuAction()->text(), "Help");
  d.SetActiveLanguage(1);
  EXPECT_EQ(window_->mnuProperties->menuAction()->text(), "Настройки");
  EXPECT_EQ(window_->tv1->topLevelItem(0)->text(0), "Общие");
  EXPECT_EQ(window_->tbtnRead->text(), "Прочитать");
  EXPECT_TRUE(window_->windowTitle().startsWith("Программа настройки Korvant-2 v"));
  EXPECT_EQ(window_->formCommon->lbetObjNum->text(), "Номер объекта");
}

TEST_F(SettingsTest, TheStoredLanguageIsActivatedWithTheLanguageFile) {
  WriteFileBytes(IniPath(), "[formMain]\r\nLanguage=2\r\n");
  TTranslationStore::Instance().SaveFile((folder_.path() + "/kortuner.sil").toStdString());
  CreateWindow();
  EXPECT_EQ(TLangDispatcher::Instance().ActiveLanguage(), 2);
  EXPECT_EQ(window_->tv1->topLevelItem(0)->text(0), "Common");
  EXPECT_EQ(window_->fParam->cbLanguage->currentIndex(), 1);
  TLangDispatcher::Instance().SetActiveLanguage(1);
}

TEST_F(SettingsTest, WithoutTheLanguageFileTheWindowStaysRussian) {
  WriteFileBytes(IniPath(), "[formMain]\r\nLanguage=2\r\n");
  CreateWindow();
  EXPECT_EQ(TLangDispatcher::Instance().ActiveLanguage(), 1);
  EXPECT_EQ(window_->tv1->topLevelItem(0)->text(0), "Общие");
  EXPECT_EQ(window_->FLanguage, 2);  // and stored back as it was
}

TEST_F(SettingsTest, CtrlAltTOpensTheTerminal) {
  CreateWindow();
  auto press = [this](Qt::KeyboardModifiers mods, const QString& text) {
    QKeyEvent ev(QEvent::KeyPress, Qt::Key_T, mods, text);
    QApplication::sendEvent(window_->formCommon->etObjNum, &ev);
  };
  press(Qt::ControlModifier, "t");
  press(Qt::AltModifier, "t");
  EXPECT_FALSE(window_->TerminalForm->isVisible());
  press(Qt::ControlModifier | Qt::AltModifier, "t");
  EXPECT_TRUE(window_->TerminalForm->isVisible());
  window_->TerminalForm->hide();
  press(Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier, "T");
  EXPECT_TRUE(window_->TerminalForm->isVisible());
}

TEST_F(SettingsTest, CommonPageInputRulesRunOnTheControls) {
  CreateWindow();
  TformCommon* p = window_->formCommon;
  p->etPI->setText("300");
  EXPECT_EQ(p->etPI->text(), "255");
  p->etPI->setText("");
  EXPECT_EQ(p->etPI->text(), "1");
  p->etGPST->setText("999");
  EXPECT_EQ(p->etGPST->text(), "255");
  p->meSafemodon->setText("7");
  EXPECT_EQ(p->meSafemodon->text(), "010");
  p->meSafemodon->setText("256");
  EXPECT_EQ(p->meSafemodon->text(), "255");
  p->meSafemodon->setText("120");
  EXPECT_EQ(p->meSafemodon->text(), "120");
  window_->N2->trigger();  // all by default: the GPS off time default passes the rule too
  EXPECT_EQ(p->etGPST->text(), "255");
  EXPECT_EQ(p->etObjNum->text(), "0050");
}

// A name typed without its extension is saved as ".ini"; an existing file of
// that name is not replaced without asking.
TEST_F(SettingsTest, ExportAsksBeforeReplacingTheFileWithTheDefaultExtension) {
  const QString existing = folder_.path() + "/export.ini";
  WriteFileBytes(existing, "[Keep]\r\nA=1\r\n");
  CreateWindow();
  // Answers the file dialog with "export" and the overwrite question with
  // `replace`; a refused replacement then cancels the file dialog.
  auto exportAs = [this](bool replace) {
    int asked = 0;
    int ticks = 0;
    bool pending = false;
    QTimer driver;
    driver.setInterval(10);
    QObject::connect(&driver, &QTimer::timeout, [&] {
      QWidget* modal = QApplication::activeModalWidget();
      if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        asked++;
        box->button(replace ? QMessageBox::Yes : QMessageBox::No)->click();
      } else if (auto* dlg = qobject_cast<QFileDialog*>(modal)) {
        if ((asked > 0 && !replace) || ++ticks > 300) {  // refused, or given up after 3 s
          dlg->reject();
        } else if (!pending) {
          pending = true;
          // Typed into the name field, as a user does.
          if (auto* name = dlg->findChild<QLineEdit*>("fileNameEdit")) name->setText("export");
          // Accepted outside this handler, so that its question can be answered.
          QTimer::singleShot(0, dlg, [dlg, &pending] {
            pending = false;
            static_cast<QDialog*>(dlg)->accept();
          });
        }
      }
    });
    driver.start();
    window_->mnuSave->trigger();
    return asked;
  };
  EXPECT_EQ(exportAs(false), 1);
  EXPECT_EQ(ReadFileBytes(existing), "[Keep]\r\nA=1\r\n");

  EXPECT_EQ(exportAs(true), 1);
  TIniFile ini(existing.toStdString());
  EXPECT_TRUE(ini.ValueExists("formCommon", "etObjNum"));
  EXPECT_EQ(ini.ReadString("Keep", "A", ""), "1");  // other sections stay
  EXPECT_FALSE(QFile::exists(folder_.path() + "/export"));
}
