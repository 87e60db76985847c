// The Touch Memory keys page and its key dialog end to end: the panel's
// values on the page, in current.ini and back on the line, the key list, the
// presented key, and the work-mode check when the keys are switched on.
#include <QFile>
#include <QKeyEvent>
#include <QTreeWidget>
#include <algorithm>

#include "config/window/form_dkeys.h"
#include "config/window/form_events.h"
#include "config/window/form_keys.h"
#include "config/window/form_phones.h"
#include "config/window/page_registry.h"
#include "config/session/ui_sync.h"
#include "kortuner_fixture.h"
#include "link/shared_texts.h"
#include "platform/ini_file.h"

namespace {

const std::string kF16 = "FFFFFFFFFFFFFFFF";

// Runs `step` on the open key dialog every 10 ms while one is open; a dialog
// still open after 10 s is cancelled as a failure, so a test never hangs.
class KeyDialogDriver {
 public:
  explicit KeyDialogDriver(std::function<void(TformDKeys&)> step) {
    timer_.setInterval(10);
    QObject::connect(&timer_, &QTimer::timeout, [this, step] {
      auto* d = dynamic_cast<TformDKeys*>(QApplication::activeModalWidget());
      if (!d) return;
      if (d != current_) {
        current_ = d;
        opened_ = std::chrono::steady_clock::now();
        ++seen_;
      }
      if (std::chrono::steady_clock::now() - opened_ > std::chrono::seconds(10)) {
        ADD_FAILURE() << "key dialog left open";
        d->reject();
        return;
      }
      step(*d);
    });
    timer_.start();
  }
  int Seen() const { return seen_; }

 private:
  QTimer timer_;
  TformDKeys* current_ = nullptr;
  std::chrono::steady_clock::time_point opened_;
  int seen_ = 0;
};

void Type(QLineEdit* edit, const QString& text) {
  for (QChar c : text) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(edit, &press);
  }
}

}  // namespace

class KeysPageTest : public KortunerTest {
 protected:
  void ConnectPanel(const char* version = "REV 07.502.146") { ConnectShowing(&TformMain::formKeys, version); }
  TformKeys* Page() { return window_->formKeys; }
  QString IniPath() const { return folder_.path() + "/current.ini"; }
  void WriteIni(const std::string& text) {
    QFile f(IniPath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text.data(), static_cast<qint64>(text.size()));
  }
  std::vector<std::string> WritesFrom(size_t from) const {
    const auto all = panel_->Writes();
    return {all.begin() + static_cast<long>(std::min(from, all.size())), all.end()};
  }
  std::vector<std::string> Rows() {
    std::vector<std::string> rows;
    for (int i = 0; i < Page()->lv1->topLevelItemCount(); ++i) {
      QTreeWidgetItem* item = Page()->lv1->topLevelItem(i);
      rows.push_back(item->text(0).toStdString() + ":" + item->text(1).toStdString());
    }
    return rows;
  }
  void SetSlots(const std::vector<std::string>& codes) {
    for (size_t i = 0; i < codes.size(); ++i) panel_->SetValue("keyread" + std::to_string(i), codes[i]);
  }
  void Disconnect() {
    window_->tbtnDisconnect->trigger();
    ASSERT_TRUE(Idle());
  }
};

// ---------------------------------------------------------------- panel -> page -> current.ini -> panel

struct RoundTrip {
  const char* version;
  const char* touchon;
  const char* idtm;
  std::vector<std::string> codes;  // keyread0..4
  bool historyShown;
  bool on, history;
  std::vector<std::string> writes;  // the write after the settings file was loaded again
};

class KeysRoundTrip : public KeysPageTest, public ::testing::WithParamInterface<RoundTrip> {};

TEST_P(KeysRoundTrip, ValuesGoFromThePanelThroughTheSettingsFileBack) {
  const RoundTrip& c = GetParam();
  panel_->SetValue("touchon", c.touchon);
  panel_->SetValue("idtm", c.idtm);
  SetSlots(c.codes);
  ConnectPanel(c.version);
  const size_t before = LineCount();
  RunCommand(window_->tbtnRead);
  EXPECT_EQ(Lines(before), (std::vector<std::string>{"+touchon", "+idtm", "+keyread0", "+keyread1", "+keyread2",
                                                     "+keyread3", "+keyread4"}));
  std::vector<std::string> rows;
  for (size_t i = 0; i < c.codes.size(); ++i) rows.push_back(std::to_string(i + 1) + ":" + c.codes[i]);
  EXPECT_EQ(Rows(), rows);
  EXPECT_EQ(Page()->cb->isChecked(), c.on);
  EXPECT_EQ(Page()->SaveKeyInHistCB->isChecked(), c.history);
  EXPECT_EQ(!Page()->SaveKeyInHistCB->isHidden(), c.historyShown);
  EXPECT_EQ(LabelColor(Page()->lbcb), QApplication::palette().color(QPalette::WindowText));  // a read colours nothing
  EXPECT_FALSE(Page()->Updating());

  // Exit writes current.ini.
  Disconnect();
  window_.reset();
  {
    TIniFile ini(IniPath().toStdString());
    EXPECT_EQ(ini.ReadBool("formKeys", "cb", !c.on), c.on);
    EXPECT_EQ(ini.ReadBool("formKeys", "SaveKeyInHistCB", !c.history), c.history);
    EXPECT_EQ(ini.ReadInteger("Keys", "KeysN", -1), 5);
    for (size_t i = 0; i < c.codes.size(); ++i)
      EXPECT_EQ(ini.ReadString("Keys", "KeyN" + std::to_string(i + 1), ""), c.codes[i]);
  }

  // The next start loads it, and a write sends it.
  CreateWindow();
  EXPECT_EQ(Rows(), rows);
  EXPECT_EQ(Page()->cb->isChecked(), c.on);
  EXPECT_EQ(Page()->SaveKeyInHistCB->isChecked(), c.history);
  ConnectPanel(c.version);
  const size_t writesBefore = panel_->Writes().size();
  RunCommand(window_->tbtnWrite);
  EXPECT_EQ(WritesFrom(writesBefore), c.writes);
  EXPECT_EQ(LabelColor(Page()->lbcb), QColor(Qt::blue));
  EXPECT_FALSE(Page()->Updating());
}

INSTANTIATE_TEST_SUITE_P(
    Versions, KeysRoundTrip,
    ::testing::Values(
        // The history box is shown: "idtm" follows it.
        RoundTrip{"REV 07.502.146", "00", "00",
                  {"0123456789ABCDEF", "1111222233334444", "00000000000000A5", kF16, kF16}, true, true, true,
                  {"touchon00", "idtm00", "keysafe00123456789ABCDEF", "keysafe11111222233334444",
                   "keysafe200000000000000A5", "keysafe3" + kF16, "keysafe4" + kF16}},
        // From minor 146 outside major 502 the box is hidden and "idtm" is sent off.
        RoundTrip{"REV 07.501.146", "FF", "FF", {"0000000000000001", kF16, kF16, kF16, kF16}, false, false, false,
                  {"touchonFF", "idtmFF", "keysafe00000000000000001", "keysafe1" + kF16, "keysafe2" + kF16,
                   "keysafe3" + kF16, "keysafe4" + kF16}},
        // Before minor 146 the box is hidden and "idtm" is not sent.
        RoundTrip{"REV 07.502.120", "00", "00", {"ABCDEF0123456789", kF16, kF16, kF16, kF16}, false, true, true,
                  {"touchon00", "keysafe0ABCDEF0123456789", "keysafe1" + kF16, "keysafe2" + kF16,
                   "keysafe3" + kF16, "keysafe4" + kF16}}),
    [](const ::testing::TestParamInfo<RoundTrip>& info) {
      std::string name = std::string(info.param.version).substr(7);
      std::replace(name.begin(), name.end(), '.', '_');
      return name;
    });

// "idtm" while the box is hidden goes by the minor number whatever the major:
// a shell with a later major but an old minor (503.10, for the moment until
// the connect drops it) is not sent the word.
TEST_F(KeysPageTest, AHiddenHistoryBoxSendsTheWordByTheMinorNumberAlone) {
  ConnectPanel("REV 07.502.120");
  TController* c = window_->FController;
  c->RunOnLoop([c] {
    TPanelIdentity panel = c->Identity();
    panel.major = 503;
    panel.minor = 10;
    c->SetIdentity(panel);
  });
  ASSERT_TRUE(Page()->SaveKeyInHistCB->isHidden());
  size_t writesBefore = panel_->Writes().size();
  RunCommand(window_->tbtnWrite);
  auto writes = WritesFrom(writesBefore);
  EXPECT_EQ(std::count_if(writes.begin(), writes.end(), [](const std::string& w) { return w.rfind("idtm", 0) == 0; }),
            0);
  EXPECT_EQ(writes.size(), 6u);

  c->RunOnLoop([c] {
    TPanelIdentity panel = c->Identity();
    panel.major = 502;
    panel.minor = 500;
    c->SetIdentity(panel);
  });
  writesBefore = panel_->Writes().size();
  RunCommand(window_->tbtnWrite);
  writes = WritesFrom(writesBefore);
  ASSERT_GE(writes.size(), 2u);
  EXPECT_EQ(writes[1], "idtmFF");
}

// ---------------------------------------------------------------- failures

TEST_F(KeysPageTest, AFailedKeyReadStopsTheKeysWithItsMessage) {
  panel_->SetValue("touchon", "00");
  SetSlots({"0123456789ABCDEF", "1111222233334444", "2222", kF16, kF16});
  settingMs_ = 150;
  ConnectPanel();
  panel_->AddFault(VirtualPanel::Fault::BadValue("+touchon", "ZZ"));
  panel_->AddFault(VirtualPanel::Fault::NoReply("+keyread2", 3));
  Page()->cb->setChecked(true);
  const size_t before = LineCount();
  RunCommand(window_->tbtnRead);
  const auto lines = Lines(before);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "+keyread3"), 0);  // no key after the failed one
  EXPECT_EQ(Rows(), (std::vector<std::string>{"1:0123456789ABCDEF", "2:1111222233334444"}));
  ASSERT_TRUE(WaitUntil([this] { return !messages_.empty(); }));
  EXPECT_EQ(messages_.back(), SharedTexts().strstr30 + " 3");
  EXPECT_FALSE(Page()->cb->isChecked());  // a failed switch read shows it off
  EXPECT_EQ(LabelColor(Page()->lbcb), QApplication::palette().color(QPalette::WindowText));
  EXPECT_TRUE(Connected());
}

// Two keys go out as two codes and three empty slots; a refused switch write
// colours its label red and the rest of the page is still written.
TEST_F(KeysPageTest, TwoKeysAreWrittenWithThreeEmptySlotsAndARefusedSwitchIsRed) {
  WriteIni("[Keys]\r\nKeysN=2\r\nKeyN1=0123456789ABCDEF\r\nKeyN2=FEDCBA9876543210\r\n");
  settingMs_ = 150;
  CreateWindow();
  ConnectPanel();
  panel_->AddFault(VirtualPanel::Fault::NoReply("+touchon", 3));
  const size_t writesBefore = panel_->Writes().size();
  RunCommand(window_->tbtnWrite);
  EXPECT_EQ(WritesFrom(writesBefore),
            (std::vector<std::string>{"idtmFF", "keysafe00123456789ABCDEF", "keysafe1FEDCBA9876543210",
                                      "keysafe2" + kF16, "keysafe3" + kF16, "keysafe4" + kF16}));
  EXPECT_EQ(LabelColor(Page()->lbcb), QColor(Qt::red));
  EXPECT_TRUE(Connected());
}

// A settings file is outside input: more rows than the panel's five slots
// load as five, and a write sends five slots, never more.
TEST_F(KeysPageTest, KeysFromASettingsFileAreOutsideInput) {
  std::string ini = "[Keys]\r\nKeysN=7\r\n";
  for (int i = 1; i <= 7; ++i) ini += "KeyN" + std::to_string(i) + "=" + std::string(16, char('0' + i)) + "\r\n";
  WriteIni(ini);
  CreateWindow();
  ASSERT_EQ(Page()->lv1->topLevelItemCount(), 5);
  EXPECT_EQ(Rows().back(), "5:5555555555555555");
  ConnectPanel();
  const size_t writesBefore = panel_->Writes().size();
  RunCommand(window_->tbtnWrite);
  const auto writes = WritesFrom(writesBefore);
  std::vector<std::string> found;
  for (const std::string& w : writes)
    if (w.rfind("keysafe", 0) == 0) found.push_back(w);
  ASSERT_EQ(found.size(), 5u);
  EXPECT_EQ(found.back(), "keysafe45555555555555555");
  // A code that is no key code is not sent: its slot fails alone.
  TIniFile other((folder_.path() + "/bad.ini").toStdString());
  other.WriteInteger("Keys", "KeysN", 3);
  other.WriteString("Keys", "KeyN1", "12345");
  other.WriteString("Keys", "KeyN2", "0123456789ABCDEG");
  other.WriteString("Keys", "KeyN3", "0123456789abcdef");
  Page()->LoadSettings(other);
  const size_t badBefore = panel_->Writes().size();
  RunCommand(window_->tbtnWrite);
  found.clear();
  for (const std::string& w : WritesFrom(badBefore))
    if (w.rfind("keysafe", 0) == 0) found.push_back(w);
  EXPECT_EQ(found, (std::vector<std::string>{"keysafe20123456789abcdef", "keysafe3" + kF16, "keysafe4" + kF16}));
  ASSERT_TRUE(WaitUntil([this] { return MemoText().find("0123456789ABCDEG") != std::string::npos; }));
  EXPECT_NE(MemoText().find("Поле \"Touch Memory №1\" не записано: недопустимое значение \"12345\""),
            std::string::npos);
  EXPECT_EQ(LabelColor(Page()->lbcb), QColor(Qt::blue));
  EXPECT_TRUE(Connected());

  // A count that is no number, or below zero, loads none.
  for (const char* count : {"x", "-3"}) {
    TIniFile file((folder_.path() + "/other.ini").toStdString());
    file.WriteString("Keys", "KeysN", count);
    Page()->LoadSettings(file);
    EXPECT_EQ(Page()->lv1->topLevelItemCount(), 0) << count;
  }
}

// A Read of the Keys page that a panel older than the keys refuses leaves the
// page as it was: keys imported from a settings file are still there.
TEST_F(KeysPageTest, KeysImportedFromAFileSurviveARefusedRead) {
  ConnectPanel("REV 07.500.046");
  ASSERT_EQ(window_->FCurrentPage, static_cast<TformIncl*>(Page()));
  TIniFile file((folder_.path() + "/keys.ini").toStdString());
  file.WriteInteger("Keys", "KeysN", 2);
  file.WriteString("Keys", "KeyN1", "0123456789ABCDEF");
  file.WriteString("Keys", "KeyN2", "FEDCBA9876543210");
  Page()->LoadSettings(file);
  const size_t before = LineCount();
  RunCommand(window_->tbtnRead);
  EXPECT_EQ(Lines(before), std::vector<std::string>{});
  EXPECT_EQ(Rows(), (std::vector<std::string>{"1:0123456789ABCDEF", "2:FEDCBA9876543210"}));
  EXPECT_TRUE(window_->Memo1->toPlainText().contains(
      window_->siLang1->Str("strPageNotForPanel").arg(QString::fromStdString(SharedTexts().strz8))));
}

// ---------------------------------------------------------------- the list and the dialog

TEST_F(KeysPageTest, AddNumbersTheNewRowAndIsRefusedAtFive) {
  WriteIni("[Keys]\r\nKeysN=4\r\nKeyN1=1111111111111111\r\nKeyN2=2222222222222222\r\n"
           "KeyN3=3333333333333333\r\nKeyN4=4444444444444444\r\n");
  CreateWindow();
  QString title;
  KeyDialogDriver driver([&](TformDKeys& d) {
    title = d.windowTitle();
    d.etKey->setText("0123456789abcdef");
    d.OKBtn->click();
  });
  Page()->AddKeyClick();
  EXPECT_EQ(title, "Ключ 5");
  EXPECT_EQ(Rows().back(), "5:0123456789ABCDEF");  // shown in upper case
  Page()->AddKeyClick();  // five rows: no dialog
  EXPECT_EQ(driver.Seen(), 1);
  EXPECT_EQ(Page()->lv1->topLevelItemCount(), 5);
}

TEST_F(KeysPageTest, TheKeyDialogRefusesACodeOfOtherThanSixteenDigits) {
  CreateWindow();
  std::vector<std::string> boxes;
  int phase = 0;
  {
    KeyDialogDriver driver([&](TformDKeys& d) {
      d.FShowBox = [&](const QString& text) { boxes.push_back(text.toStdString()); };
      if (phase == 0) {
        Type(d.etKey, "a1g");  // 'g' is no hex digit
        EXPECT_EQ(d.etKey->text(), "A1");
        d.etKey->setText("ABC");
        d.OKBtn->click();
        phase = 1;
      } else if (phase == 1) {  // still open
        d.etKey->setText("0123456789ABCDEF0");  // set by the program: not cut, not taken
        EXPECT_EQ(d.etKey->text().size(), 17);
        d.OKBtn->click();
        phase = 2;
      } else if (phase == 2) {
        d.etKey->setText("0123456789ABCDEF");
        d.OKBtn->click();
        phase = 3;
      }
    });
    Page()->AddKeyClick();
  }
  EXPECT_EQ(phase, 3);
  EXPECT_EQ(boxes, (std::vector<std::string>{"Длина ключа должна быть равна 16 символам",
                                             "Длина ключа должна быть равна 16 символам"}));
  EXPECT_EQ(Rows(), (std::vector<std::string>{"1:0123456789ABCDEF"}));

  // Typing stops at sixteen characters.
  KeyDialogDriver typing([&](TformDKeys& d) {
    Type(d.etKey, "0123456789ABCDEF99");
    EXPECT_EQ(d.etKey->text(), "0123456789ABCDEF");
    d.CancelBtn->click();
  });
  Page()->AddKeyClick();
  EXPECT_EQ(typing.Seen(), 1);
  EXPECT_EQ(Page()->lv1->topLevelItemCount(), 1);  // cancelled
}

TEST_F(KeysPageTest, DeletingRenumbersAndChangingKeepsTheNumber) {
  WriteIni("[Keys]\r\nKeysN=3\r\nKeyN1=1111111111111111\r\nKeyN2=2222222222222222\r\nKeyN3=3333333333333333\r\n");
  CreateWindow();
  Page()->DeleteKeyClick();  // nothing selected: nothing happens
  EXPECT_EQ(Page()->lv1->topLevelItemCount(), 3);
  Page()->lv1->topLevelItem(1)->setSelected(true);
  Page()->DeleteKeyClick();
  EXPECT_EQ(Rows(), (std::vector<std::string>{"1:1111111111111111", "2:3333333333333333"}));

  Page()->lv1->clearSelection();
  Page()->lv1->topLevelItem(1)->setSelected(true);
  QString title, start;
  KeyDialogDriver driver([&](TformDKeys& d) {
    title = d.windowTitle();
    start = d.etKey->text();
    d.etKey->setText("ABCDABCDABCDABCD");
    d.OKBtn->click();
  });
  Page()->ChangeKeyClick();
  EXPECT_EQ(title, "Ключ 2");
  EXPECT_EQ(start, "3333333333333333");
  EXPECT_EQ(Rows(), (std::vector<std::string>{"1:1111111111111111", "2:ABCDABCDABCDABCD"}));
}

// "Считать" asks the loop for the presented key; the code comes into the open dialog.
TEST_F(KeysPageTest, ThePresentedKeyFillsTheDialogThatAskedForIt) {
  panel_->SetValue("keysafe", "00000012345678AB");
  ConnectPanel();
  int phase = 0;
  KeyDialogDriver driver([&](TformDKeys& d) {
    if (phase == 0) {
      d.Button1->click();
      phase = 1;
    } else if (d.etKey->text() == "00000012345678AB") {
      d.OKBtn->click();
    }
  });
  Page()->AddKeyClick();
  EXPECT_EQ(Rows(), (std::vector<std::string>{"1:00000012345678AB"}));
  EXPECT_EQ(CountLines("+keysafe"), 1);
}

// A key that comes after its dialog was closed reaches neither that dialog
// (it is freed) nor the next one, which did not ask for it.
TEST_F(KeysPageTest, APresentedKeyAfterItsDialogClosedIsDropped) {
  panel_->SetValue("keysafe", "00000012345678AB");
  ConnectPanel();
  panel_->AddFault(VirtualPanel::Fault::Delay("+keysafe", 400));
  {
    KeyDialogDriver asking([&](TformDKeys& d) {
      d.Button1->click();
      d.reject();
    });
    Page()->AddKeyClick();
  }
  // The next dialog is open while the reply arrives and the queue is applied.
  std::chrono::steady_clock::time_point replied{};
  QString seen = "unset";
  KeyDialogDriver next([&](TformDKeys& d) {
    const auto now = std::chrono::steady_clock::now();
    if (replied == std::chrono::steady_clock::time_point{}) {
      if (CountLines("+keysafe") == 1 && window_->FMainThread->Command() == kCmdIdle) replied = now;
      return;
    }
    if (now - replied < std::chrono::milliseconds(200)) return;
    seen = d.etKey->text();
    d.reject();
  });
  Page()->AddKeyClick();
  EXPECT_NE(replied, std::chrono::steady_clock::time_point{});
  EXPECT_EQ(seen, "");
  EXPECT_EQ(Page()->lv1->topLevelItemCount(), 0);
  EXPECT_TRUE(Connected());
}

// ---------------------------------------------------------------- switching the keys on

struct ModeCase {
  const char* name;
  const char* flagren;
  bool fails;  // the read gives no mode (255)
  bool stays;
};

class KeysWorkModeCheck : public KeysPageTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(KeysWorkModeCheck, KeysNeedWorkMode2Or3) {
  const ModeCase& c = GetParam();
  panel_->SetValue("flagren", "0001");
  ConnectPanel();
  panel_->SetValue("flagren", c.flagren);
  if (c.fails) panel_->AddFault(VirtualPanel::Fault::BadValue("+flagren", "ZZ", -1));
  std::vector<std::string> boxes;
  Page()->FShowBox = [&](const QString& text) { boxes.push_back(text.toStdString()); };
  const size_t before = LineCount();
  Page()->cb->click();
  EXPECT_EQ(CountLines("+flagren", before), 1);
  EXPECT_EQ(Page()->cb->isChecked(), c.stays);
  EXPECT_EQ(Page()->SaveKeyInHistCB->isEnabled(), c.stays);
  if (c.stays) {
    EXPECT_TRUE(boxes.empty());
  } else {
    EXPECT_EQ(boxes, (std::vector<std::string>{"Для использования ключей Touch Memory\n"
                                               "необходимо активировать 2 или 3 режим работы\n"
                                               "на закладке \"Настройка событий, выходов\"."}));
  }
  // Switching off asks nothing.
  const size_t offBefore = LineCount();
  if (Page()->cb->isChecked()) Page()->cb->click();
  Pump(100);
  EXPECT_EQ(CountLines("+flagren", offBefore), 0);
}

INSTANTIATE_TEST_SUITE_P(Modes, KeysWorkModeCheck,
                         ::testing::Values(ModeCase{"Mode2", "0001", false, true}, ModeCase{"Mode3", "1802", false, true},
                                           ModeCase{"Mode1", "0000", false, false},
                                           ModeCase{"NoAnswer", "0001", true, false}),
                         [](const ::testing::TestParamInfo<ModeCase>& info) { return std::string(info.param.name); });

// The work mode is asked by the command loop between two of its commands:
// while a page read runs, the window waits for it, and the two never share
// the line.
TEST_F(KeysPageTest, TheWorkModeCheckWaitsForTheCommandLoop) {
  ConnectPanel();
  Page()->FShowBox = [](const QString&) {};
  window_->ShowPage(window_->formCommon);
  panel_->AddFault(VirtualPanel::Fault::Delay("+latit", 400));
  const size_t before = LineCount();
  window_->tbtnRead->trigger();
  ASSERT_TRUE(WaitUntil([&] { return CountLines("+latit", before) == 1; }));
  Page()->cb->click();  // returns once the loop has asked
  const auto lines = Lines(before);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "+flagren");
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "+doublgps"), 1);  // the read ran to its end first
  EXPECT_TRUE(Page()->cb->isChecked());
  EXPECT_TRUE(WaitIdleLoop());
}

TEST_F(KeysPageTest, NoWorkModeCheckWhileTheSwitchIsUpdatedOrWithoutASession) {
  CreateWindow();
  std::vector<std::string> boxes;
  Page()->FShowBox = [&](const QString& text) { boxes.push_back(text.toStdString()); };
  Page()->cb->click();  // no session: taken as it is
  EXPECT_TRUE(Page()->cb->isChecked());
  Page()->cb->click();
  panel_->SetValue("flagren", "0000");
  ConnectPanel();
  Page()->SetUpdating(true);
  const size_t before = LineCount();
  Page()->cb->click();
  Page()->SetUpdating(false);
  Pump(100);
  EXPECT_EQ(CountLines("+flagren", before), 0);
  EXPECT_TRUE(Page()->cb->isChecked());
  EXPECT_TRUE(boxes.empty());
}

// The connect switches the keys off for a panel outside modes 2 and 3 without
// asking the panel again and without a box.
TEST_F(KeysPageTest, TheConnectSwitchesTheKeysOffOutsideModes2And3) {
  WriteIni("[formKeys]\r\ncb=1\r\nSaveKeyInHistCB=1\r\n");
  panel_->SetValue("flagren", "0000");
  CreateWindow();
  ASSERT_TRUE(Page()->cb->isChecked());
  std::vector<std::string> boxes;
  Page()->FShowBox = [&](const QString& text) { boxes.push_back(text.toStdString()); };
  ConnectPanel();
  EXPECT_FALSE(Page()->cb->isChecked());
  EXPECT_FALSE(Page()->SaveKeyInHistCB->isChecked());  // switched off with the keys
  EXPECT_FALSE(Page()->SaveKeyInHistCB->isHidden());
  EXPECT_EQ(CountLines("+flagren"), 1);
  EXPECT_TRUE(boxes.empty());
  EXPECT_FALSE(Page()->Updating());
}

// A work mode that could not be read at connect says nothing about the keys:
// the switch keeps its state, the log says why, and the next write sends
// what the switch holds (never "off" for a read that failed).
TEST_F(KeysPageTest, AnUnreadWorkModeKeepsTheSwitch) {
  settingMs_ = 150;
  for (bool on : {true, false}) {
    SCOPED_TRACE(on);
    window_.reset();  // (its exit writes current.ini)
    WriteIni(std::string("[formKeys]\r\ncb=") + (on ? "1" : "0") + "\r\n");
    CreateWindow();
    ASSERT_EQ(Page()->cb->isChecked(), on);
    std::vector<std::string> boxes;
    Page()->FShowBox = [&](const QString& text) { boxes.push_back(text.toStdString()); };
    panel_->AddFault(VirtualPanel::Fault::NoReply("+flagren", -1));
    const size_t before = LineCount();
    ConnectPanel();
    panel_->ClearFaults();
    EXPECT_GE(CountLines("+flagren", before), 1);
    EXPECT_EQ(Page()->cb->isChecked(), on);
    EXPECT_FALSE(Page()->SaveKeyInHistCB->isHidden());
    EXPECT_TRUE(boxes.empty());
    EXPECT_FALSE(Page()->Updating());
    ASSERT_TRUE(WaitUntil([&] {
      return window_->Memo1->toPlainText().contains(window_->siLang1->Str("strWorkModeUnread"));
    }));
    const size_t writesBefore = panel_->Writes().size();
    RunCommand(window_->tbtnWrite);
    const auto writes = WritesFrom(writesBefore);
    ASSERT_FALSE(writes.empty());
    EXPECT_EQ(writes.front(), on ? "touchon00" : "touchonFF");
    Disconnect();
  }
}

// In work modes 2 and 3 input 5 carries the reader: its flag boxes on the
// Events page are enabled exactly while the keys are on, whether the switch
// is changed or loaded from a settings file.
TEST_F(KeysPageTest, InModes2And3TheSwitchDecidesInput5sFlagBoxes) {
  CreateWindow();
  TformEvents* events = window_->formEvents;
  TformKeys* keys = Page();
  auto* fs5 = events->findChild<QCheckBox*>("cbFS5");
  auto* fv5 = events->findChild<QCheckBox*>("cbFV5");
  ASSERT_TRUE(fs5 && fv5);
  events->RadioButton2->setChecked(true);
  keys->cb->setChecked(true);
  EXPECT_TRUE(fs5->isEnabled() && fv5->isEnabled());
  EXPECT_TRUE(keys->SaveKeyInHistCB->isEnabled());
  keys->SaveKeyInHistCB->setChecked(true);
  keys->cb->setChecked(false);
  EXPECT_FALSE(fs5->isEnabled() || fv5->isEnabled());
  EXPECT_FALSE(keys->SaveKeyInHistCB->isEnabled());
  EXPECT_FALSE(keys->SaveKeyInHistCB->isChecked());

  // Other modes leave the row alone.
  events->RadioButton1->setChecked(true);
  events->SetFlagRowEnabled(5, true);
  keys->cb->setChecked(true);
  keys->cb->setChecked(false);
  EXPECT_TRUE(fs5->isEnabled());

  events->RadioButton3->setChecked(true);
  for (bool on : {true, false}) {
    TIniFile ini((folder_.path() + "/import.ini").toStdString());
    ini.WriteBool("formKeys", "cb", on);
    events->SetFlagRowEnabled(5, !on);
    keys->LoadSettings(ini);
    EXPECT_EQ(fs5->isEnabled(), on);
    EXPECT_EQ(fv5->isEnabled(), on);
  }
}

// ---------------------------------------------------------------- which panels have the page

// The page is for family 103 on: an older panel's connect takes it off the
// screen, and it reads and writes nothing there.
TEST_F(KeysPageTest, OlderPanelsHaveNoKeysPage) {
  CreateWindow();
  window_->ShowPage(Page());
  ConnectPanel("REV 07.500.046");
  // ConnectPanel shows the page again, as its tree node does.
  EXPECT_TRUE(Page()->isVisible());
  const size_t before = LineCount();
  const size_t writesBefore = panel_->Writes().size();
  RunCommand(window_->tbtnRead);
  RunCommand(window_->tbtnWrite);
  EXPECT_EQ(Lines(before), std::vector<std::string>{});
  EXPECT_EQ(panel_->Writes().size(), writesBefore);
  Disconnect();

  // Connected while it is shown: the first page takes its place.
  window_->ShowPage(Page());
  Connect();
  ASSERT_TRUE(WaitUntil([this] { return Connected(); }));
  EXPECT_TRUE(Page()->isHidden());
  EXPECT_EQ(window_->FCurrentPage, window_->FirstPage());
  Disconnect();

  // A panel that has it keeps it on the screen.
  panel_->SetVersion("REV 07.500.103");
  window_->ShowPage(Page());
  Connect();
  ASSERT_TRUE(WaitUntil([this] { return Connected(); }));
  EXPECT_TRUE(Page()->isVisible());
  EXPECT_EQ(window_->FCurrentPage, Page());
}

// Read all starts with the keys; a new-line panel's keys are neither read
// nor written by the all-pages commands.
TEST_F(KeysPageTest, ReadAllAndWriteAllTakeTheKeysExceptOnNewLinePanels) {
  ConnectPanel();
  size_t before = LineCount();
  RunCommand(window_->tbtnReadAll);
  EXPECT_EQ(Lines(before).front(), "+touchon");
  Disconnect();

  ConnectPanel("REV 07.502.500");
  before = LineCount();
  RunCommand(window_->tbtnReadAll);
  EXPECT_EQ(CountLines("+touchon", before), 0);
  const size_t writesBefore = panel_->Writes().size();
  RunCommand(window_->tbtnWriteAll);
  for (const std::string& w : WritesFrom(writesBefore)) EXPECT_NE(w.rfind("keysafe", 0), 0u) << w;
  // The tree has no Keys node for it: the page is not shown either, and the
  // last page written stays on the screen.
  EXPECT_TRUE(Page()->isHidden());
  EXPECT_EQ(window_->FCurrentPage, static_cast<TformIncl*>(window_->formPhones));
}

// Read all on a panel without keys leaves the stored key list as it was:
// nothing is read into the page, so nothing of it is cleared either.
TEST_F(KeysPageTest, ReadAllOnAPanelWithoutKeysKeepsTheList) {
  WriteIni("[Keys]\r\nKeysN=2\r\nKeyN1=0123456789ABCDEF\r\nKeyN2=FEDCBA9876543210\r\n");
  for (const char* version : {"REV 07.502.500", "REV 07.500.046"}) {
    SCOPED_TRACE(version);
    ConnectPanel(version);
    RunCommand(window_->tbtnReadAll);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"1:0123456789ABCDEF", "2:FEDCBA9876543210"}));
    Disconnect();
  }
}

// The tree's Keys node follows each panel: gone for a new-line panel, back in
// its place for an older one (whose Read all reads the page), gone again for
// the next new-line one.
TEST_F(KeysPageTest, TheKeysNodeFollowsEachPanel) {
  auto states = [this] {
    std::vector<int> out;
    for (int i = 0; i < window_->tv1->topLevelItemCount(); ++i)
      out.push_back(window_->tv1->topLevelItem(i)->data(0, Qt::UserRole).toInt());
    return out;
  };
  const std::vector<int> all = {0, 1, 7, 2, 3, 4, 5, 6};
  const std::vector<int> withoutKeys = {0, 1, 7, 2, 3, 4, 5};
  CreateWindow();
  EXPECT_EQ(states(), all);
  for (const char* version : {"REV 07.502.500", "REV 07.502.146", "REV 07.502.501", "REV 07.500.103"}) {
    SCOPED_TRACE(version);
    const bool newLine = std::string(version).substr(11) >= "500";
    ConnectPanel(version);
    EXPECT_EQ(states(), newLine ? withoutKeys : all);
    if (!newLine) {
      QTreeWidgetItem* keys = window_->tv1->topLevelItem(7);
      EXPECT_EQ(keys->text(0).toStdString(), SharedTexts().strz8);
      window_->ShowPage(window_->formCommon);
      window_->tv1->setCurrentItem(keys);
      EXPECT_EQ(window_->FCurrentPage, static_cast<TformIncl*>(Page()));
    }
    Disconnect();
  }
}

namespace {

bool StartsWithAny(const std::string& line, std::initializer_list<const char*> heads) {
  for (const char* h : heads)
    if (line.rfind(h, 0) == 0) return true;
  return false;
}

}  // namespace

// Connected while the Keys page is on screen, a new-line panel takes its node
// off the tree and the page off the screen: the page shown is the tree's, and
// its Read and Write exchange nothing of the keys. The next older panel gets
// the page back, and exchanges it.
TEST_F(KeysPageTest, ANewLinePanelShowsTheTreesPageInPlaceOfTheKeys) {
  CreateWindow();
  auto keysNode = [this]() -> QTreeWidgetItem* {
    for (int i = 0; i < window_->tv1->topLevelItemCount(); ++i)
      if (window_->tv1->topLevelItem(i)->data(0, Qt::UserRole).toInt() == kKeysStateIndex)
        return window_->tv1->topLevelItem(i);
    return nullptr;
  };
  // The page on screen is the one the tree selects.
  auto agree = [this] {
    QTreeWidgetItem* node = window_->tv1->currentItem();
    const TPageInfo* info = window_->PageInfoOf(window_->FCurrentPage);
    return node && info && node->data(0, Qt::UserRole).toInt() == info->stateIndex &&
           window_->FCurrentPage->isVisible();
  };
  window_->tv1->setCurrentItem(keysNode());
  ASSERT_EQ(window_->FCurrentPage, static_cast<TformIncl*>(Page()));

  panel_->SetVersion("REV 07.502.500");
  Connect();
  ASSERT_TRUE(WaitUntil([this] { return Connected(); }));
  EXPECT_EQ(keysNode(), nullptr);
  EXPECT_TRUE(Page()->isHidden());
  EXPECT_TRUE(agree());
  size_t before = LineCount();
  RunCommand(window_->tbtnRead);
  auto lines = Lines(before);
  EXPECT_FALSE(lines.empty()) << "the page shown is read";
  for (const std::string& l : lines) EXPECT_FALSE(StartsWithAny(l, {"+touchon", "+idtm", "+keyread"})) << l;
  size_t writesBefore = panel_->Writes().size();
  RunCommand(window_->tbtnWrite);
  for (const std::string& w : WritesFrom(writesBefore))
    EXPECT_FALSE(StartsWithAny(w, {"touchon", "idtm", "keysafe"})) << w;
  EXPECT_TRUE(agree());
  Disconnect();

  panel_->SetVersion("REV 07.502.146");
  Connect();
  ASSERT_TRUE(WaitUntil([this] { return Connected(); }));
  ASSERT_NE(keysNode(), nullptr);
  window_->tv1->setCurrentItem(keysNode());
  EXPECT_EQ(window_->FCurrentPage, static_cast<TformIncl*>(Page()));
  EXPECT_TRUE(agree());
  before = LineCount();
  RunCommand(window_->tbtnRead);
  EXPECT_EQ(Lines(before), (std::vector<std::string>{"+touchon", "+idtm", "+keyread0", "+keyread1", "+keyread2",
                                                     "+keyread3", "+keyread4"}));
  writesBefore = panel_->Writes().size();
  RunCommand(window_->tbtnWrite);
  int keySlots = 0;
  for (const std::string& w : WritesFrom(writesBefore)) keySlots += w.rfind("keysafe", 0) == 0;
  EXPECT_EQ(keySlots, 5);
}

// Whatever page the window hands it, the session reads and writes no Keys
// page of a new-line panel, and says so in the log.
// A new-line panel (whatever the window shows) and a panel older than the
// keys: a Read or Write of the Keys page sends nothing and says so.
class KeysPageRefusal : public KeysPageTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(KeysPageRefusal, TheSessionRefusesTheKeysPageOfAPanelWithoutIt) {
  ConnectPanel(GetParam());
  const QString refusal =
      window_->siLang1->Str("strPageNotForPanel").arg(QString::fromStdString(SharedTexts().strz8));
  for (uint8_t code : {kCmdReadPage, kCmdWritePage}) {
    SCOPED_TRACE(code == kCmdReadPage ? "read" : "write");
    window_->Memo1->clear();
    const size_t before = LineCount();
    const size_t writesBefore = panel_->Writes().size();
    window_->FMainThread->SetCommand(code, Page());
    ASSERT_TRUE(WaitIdleLoop());
    EXPECT_EQ(Lines(before), std::vector<std::string>{});
    EXPECT_EQ(panel_->Writes().size(), writesBefore);
    EXPECT_TRUE(window_->Memo1->toPlainText().contains(refusal)) << window_->Memo1->toPlainText().toStdString();
    EXPECT_TRUE(Connected());
  }
  EXPECT_EQ(window_->siLang1->Str("strPageNotForPanel", 0).arg("Ключи Touch Memory").toStdString(),
            "У этой панели нет страницы \"Ключи Touch Memory\": обмен с панелью не выполнялся");
  EXPECT_EQ(window_->siLang1->Str("strPageNotForPanel", 1).arg("Touch Memory keys").toStdString(),
            "This panel has no page \"Touch Memory keys\": nothing was exchanged with the panel");
}

INSTANTIATE_TEST_SUITE_P(Panels, KeysPageRefusal, ::testing::Values("REV 07.502.500", "REV 07.500.046"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return info.index == 0 ? std::string("NewLine") : std::string("BeforeTheKeys");
                         });
