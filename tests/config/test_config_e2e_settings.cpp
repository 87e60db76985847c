// Kortuner's window around the sessions: settings files at start and exit,
// the automatic connect, the window state, languages and the terminal key.
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QToolBar>
#include <QTreeWidget>
#include <QUrl>
#include <sys/stat.h>

#include "config/window/f_param.h"
#include "config/window/terminal_form.h"
#include "config/window/translation.h"
#include "kortuner_fixture.h"
#include "platform/codepage.h"
#include "platform/ini_file.h"

namespace {

std::string ReadFileBytes(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll().toStdString();
}

std::string Rect(const QRect& r) {
  return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
         std::to_string(r.height());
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

// The window comes back where it was and as large as it was, restart after
// restart (a position saved one way and restored another creeps each time).
TEST_F(SettingsTest, WindowGeometrySurvivesRestarts) {
  CreateWindow();
  window_->setGeometry(120, 140, 731, 517);
  Pump(50);
  const QRect placed = window_->geometry();
  const QRect framed = window_->frameGeometry();
  for (int start = 1; start <= 3; ++start) {
    window_.reset();
    EXPECT_TRUE(QFile::exists(folder_.path() + "/windows.ini"));
    CreateWindow();
    EXPECT_EQ(Rect(window_->geometry()), Rect(placed)) << "start " << start;
    EXPECT_EQ(Rect(window_->frameGeometry()), Rect(framed)) << "start " << start;
  }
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

// The toolbar has no menu that hides it: the window's right-click menu is gone
// and the toolbar stays where it is.
TEST_F(SettingsTest, TheToolbarCannotBeHidden) {
  CreateWindow();
  EXPECT_EQ(window_->createPopupMenu(), nullptr);
  bool menuShown = false;
  QTimer::singleShot(300, [&] {  // a menu would block here: close it and fail
    if (QWidget* popup = QApplication::activePopupWidget()) {
      menuShown = true;
      popup->close();
    }
  });
  const QPoint at(5, 5);
  QContextMenuEvent click(QContextMenuEvent::Mouse, at, window_->ToolBar1->mapToGlobal(at));
  QApplication::sendEvent(window_->ToolBar1, &click);
  Pump(400);
  EXPECT_FALSE(menuShown);
  EXPECT_TRUE(window_->ToolBar1->isVisible());
  EXPECT_FALSE(window_->ToolBar1->isMovable());
  EXPECT_FALSE(window_->ToolBar1->isFloatable());
}

// Saving the log: a name typed without an extension gets the chosen filter's.
TEST_F(SettingsTest, SaveLogAddsTheChosenFiltersExtension) {
  CreateWindow();
  window_->Memo1->setPlainText("12.12.2026 14:00:00 #Modem<-: +v");
  const struct {
    const char* typed;
    int filter;  // index in the save dialog's list; -1: as the dialog proposes it
    const char* saved;
  } cases[] = {{"log1", -1, "log1.txt"}, {"log2", 0, "log2.ini"}, {"log3", 2, "log3"},
               {"log4.txt", -1, "log4.txt"}, {"log5.log", 1, "log5.log"}};
  for (const auto& c : cases) {
    QString proposed;
    QTimer driver;
    driver.setInterval(10);
    QObject::connect(&driver, &QTimer::timeout, [&] {
      auto* dlg = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (!dlg || !proposed.isEmpty()) return;
      proposed = dlg->selectedNameFilter();
      dlg->setDirectory(folder_.path());
      if (c.filter >= 0) {  // chosen in the filter box, as a user does
        auto* types = dlg->findChild<QComboBox*>("fileTypeCombo");
        ASSERT_NE(types, nullptr);
        types->setCurrentIndex(c.filter);
        emit types->activated(c.filter);  // what the box sends on a pick
        emit types->textActivated(types->itemText(c.filter));
      }
      if (auto* name = dlg->findChild<QLineEdit*>("fileNameEdit")) name->setText(c.typed);
      QTimer::singleShot(0, dlg, [dlg] { static_cast<QDialog*>(dlg)->accept(); });
    });
    driver.start();
    window_->RzBitBtn2->click();
    driver.stop();
    EXPECT_EQ(proposed, "Текстовые файлы(*.txt)");
    const QString path = folder_.path() + "/" + c.saved;
    EXPECT_TRUE(QFile::exists(path)) << c.typed << " -> " << c.saved;
    EXPECT_EQ(ReadFileBytes(path), "12.12.2026 14:00:00 #Modem<-: +v\r\n") << c.saved;
  }
}

// "Что это такое?" and "Скачать драйвер…" say so when nothing can be opened.
TEST_F(SettingsTest, HelpAndDriverPageSayWhyNothingOpened) {
  CreateWindow();
  std::vector<QString> opened;
  bool systemOpens = false;
  window_->FOpenUrl = [&](const QUrl& url) {
    opened.push_back(url.toString());
    return systemOpens;
  };
  auto boxAfter = [this](QAction* action) {
    QString text;
    QTimer driver;
    driver.setInterval(10);
    QObject::connect(&driver, &QTimer::timeout, [&] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        text = box->text();
        box->accept();
      }
    });
    driver.start();
    action->trigger();
    Pump(50);
    return text.toStdString();
  };
  const std::string helpFile = (folder_.path() + "/K2Help.hlp").toStdString();
  EXPECT_EQ(boxAfter(window_->WhatIs), "Файл справки не найден:\n" + helpFile);
  EXPECT_TRUE(opened.empty());
  WriteFileBytes(folder_.path() + "/K2Help.hlp", "help");
  EXPECT_EQ(boxAfter(window_->WhatIs),
            "Не удалось открыть:\n" + helpFile + "\nВ системе нет программы, которая его откроет.");
  const std::string page = boxAfter(window_->N6);
  EXPECT_EQ(page.rfind("Не удалось открыть:\nhttps://", 0), 0u) << page;
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened.back().toStdString(), page.substr(page.find("https://"), page.rfind('\n') - page.find("https://")));
  systemOpens = true;
  EXPECT_EQ(boxAfter(window_->WhatIs), "");
  EXPECT_EQ(boxAfter(window_->N6), "");
  EXPECT_EQ(opened.size(), 4u);
}
