// The command loop and the all-pages commands against the virtual panel: a
// command given while another runs is run after it, and a run that the
// session's end breaks off says so.
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <algorithm>

#include "config/window/form_events.h"
#include "config/window/form_flags.h"
#include "config/window/form_gprs.h"
#include "config/window/form_history.h"
#include "config/window/translation.h"
#include "kortuner_fixture.h"
#include "link/shared_texts.h"

namespace {

bool StartsWith(const std::string& text, const std::string& start) { return text.rfind(start, 0) == 0; }

}  // namespace

class LoopTest : public KortunerTest {
 protected:
  // Serves the window until the panel has taken a line starting with `word`
  // (at index `from` or later).
  bool WaitForWord(const std::string& word, size_t from) {
    return WaitUntil([&] {
      const auto lines = Lines(from);
      return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return StartsWith(l, word); });
    });
  }
};

// ---------------------------------------------------------------- commands given while the loop is busy

// The Flags page's reset and the History page's read point are not locked
// during an exchange: pressed while Read all runs, both are run after it, in
// the order given, and Read all itself is not disturbed.
TEST_F(LoopTest, CommandsGivenDuringReadAllRunAfterItInOrder) {
  panel_->SetVersion("REV 07.502.146");
  CreateWindow();
  Connect();
  ASSERT_TRUE(WaitUntil([this] { return Connected(); }));
  // Read all starts with the Keys page; its first word is held back so that
  // the presses surely come while it runs.
  panel_->AddFault(VirtualPanel::Fault::Delay("+touchon", 300));
  const size_t before = LineCount();
  window_->tbtnReadAll->trigger();
  ASSERT_TRUE(WaitForWord("+touchon", before));
  window_->formFlags->btnRST->click();
  window_->formHistory->SyncReadPointClick();
  EXPECT_EQ(window_->FMainThread->Command(), kCmdReadAll);  // still running
  ASSERT_TRUE(WaitIdleLoop());

  const auto lines = Lines(before);
  // Read all ends with the Common page's last word; then the two, in order.
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(lines.end() - 3, lines.end()),
            (std::vector<std::string>{"+doublgps", "+mflag", "+nspoint"}));
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "+mflag"), 1);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "+nspoint"), 1);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "+object"), 1);  // the Common page read once
  ASSERT_TRUE(WaitUntil([this] { return !messages_.empty(); }));
  EXPECT_EQ(messages_, std::vector<std::string>{SharedTexts().strstr29});
  EXPECT_EQ(LabelColor(window_->formFlags->lbbtnRST), QColor(Qt::blue));  // the reset's own result
  EXPECT_TRUE(Connected());
}

// A page command carries its page: Read given for the Common page while the
// GPRS page's read runs leaves that read's page alone and reads the Common
// page once it starts.
TEST_F(LoopTest, AWaitingReadKeepsItsOwnPage) {
  panel_->SetVersion("REV 07.502.146");
  CreateWindow();
  Connect();
  ASSERT_TRUE(WaitUntil([this] { return Connected(); }));
  window_->ShowPage(window_->formGPRS);
  panel_->AddFault(VirtualPanel::Fault::Delay("+gprsena", 300));
  const size_t before = LineCount();
  window_->tbtnReadClick();
  ASSERT_TRUE(WaitForWord("+gprsena", before));
  window_->ShowPage(window_->formCommon);
  window_->tbtnReadClick();
  EXPECT_EQ(window_->FController->CurrentPage(), static_cast<TformIncl*>(window_->formGPRS));
  EXPECT_EQ(window_->FMainThread->Command(), kCmdReadPage);
  ASSERT_TRUE(WaitIdleLoop());
  const auto lines = Lines(before);
  const auto common = std::find(lines.begin(), lines.end(), "+object");  // the Common page's first word
  ASSERT_NE(common, lines.end());
  EXPECT_EQ(std::count(lines.begin(), common, "+tsource"), 0);  // not a GPS-page word
  EXPECT_EQ(std::count(lines.begin(), common, "+maindns1"), 1);  // the GPRS read ran to its end first
  EXPECT_EQ(lines.back(), "+doublgps");
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "+gprsena"), 1);
  EXPECT_EQ(window_->FController->CurrentPage(), static_cast<TformIncl*>(window_->formCommon));
}

// ---------------------------------------------------------------- the session ends during Read all / Write all

struct BrokenRun {
  const char* name;
  bool write;           // Write all, else Read all
  int language;         // 1 Russian, 2 English
  const char* heldWord; // the panel holds this word's reply back; the session ends meanwhile
  bool lineLost;        // the line is pulled (else the user disconnects)
  std::string TSharedTexts::*page;  // the page the run stops on
};

class AllPagesBrokenOff : public LoopTest, public ::testing::WithParamInterface<BrokenRun> {};

TEST_P(AllPagesBrokenOff, TheMessageSaysTheRunDidNotCompleteAndNamesThePage) {
  const BrokenRun& c = GetParam();
  panel_->SetVersion("REV 07.502.146");
  CreateWindow();
  TLangDispatcher::Instance().SetActiveLanguage(c.language);
  Connect();
  ASSERT_TRUE(WaitUntil([this] { return Connected(); }));
  panel_->AddFault(VirtualPanel::Fault::Delay(c.heldWord, 400));
  const size_t before = LineCount();
  (c.write ? window_->tbtnWriteAll : window_->tbtnReadAll)->trigger();
  ASSERT_TRUE(WaitForWord(c.heldWord, before));
  if (c.lineLost)
    panel_->CloseLine();
  else
    window_->tbtnDisconnectClick();
  ASSERT_TRUE(WaitUntil([this] { return Idle(); }));
  ASSERT_TRUE(WaitUntil([this] { return !messages_.empty(); }));
  Pump(200);

  const TSharedTexts& t = SharedTexts();
  const QString id = c.write ? "strWriteAllBroken" : "strReadAllBroken";
  const std::string expected = window_->siLang1->Str(id).arg(QString::fromStdString(t.*c.page)).toStdString();
  // (A page cut short may have said so before: the keys' read does.)
  EXPECT_TRUE(StartsWith(messages_.back(), expected)) << messages_.back();
  for (const std::string& m : messages_) EXPECT_EQ(m.find(c.write ? t.strstr43 : t.strstr29), std::string::npos);
  TLangDispatcher::Instance().SetActiveLanguage(1);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, AllPagesBrokenOff,
    ::testing::Values(BrokenRun{"WriteAllLineLost", true, 1, "+latit", true, &TSharedTexts::strz1},
                      BrokenRun{"ReadAllLineLost", false, 1, "+touchon", true, &TSharedTexts::strz8},
                      BrokenRun{"ReadAllLineLostEnglish", false, 2, "+touchon", true, &TSharedTexts::strz8},
                      BrokenRun{"WriteAllDisconnected", true, 1, "+latit", false, &TSharedTexts::strz1},
                      BrokenRun{"ReadAllDisconnected", false, 1, "+touchon", false, &TSharedTexts::strz8}),
    [](const ::testing::TestParamInfo<BrokenRun>& info) { return std::string(info.param.name); });

// The texts of the broken-off runs are the window's, in both languages.
TEST_F(KortunerTest, TheBrokenOffTextsHaveBothLanguages) {
  CreateWindow();
  for (const char* id : {"strReadAllBroken", "strWriteAllBroken", "strWorkModeUnread"})
    for (int lang : {0, 1}) EXPECT_FALSE(window_->siLang1->Str(id, lang).isEmpty()) << id << " " << lang;
  EXPECT_EQ(window_->siLang1->Str("strWriteAllBroken", 0).arg("Общие").toStdString(),
            "Запись настроек не завершена: остановлена на странице \"Общие\"");
  EXPECT_EQ(window_->siLang1->Str("strReadAllBroken", 1).arg("Common").toStdString(),
            "Settings reading not complete: stopped at page \"Common\"");
}

// ---------------------------------------------------------------- fields that failed in Read all / Write all

namespace {

// The interface back in Russian however a test ends.
struct TLanguageScope {
  explicit TLanguageScope(int language) { TLangDispatcher::Instance().SetActiveLanguage(language); }
  ~TLanguageScope() { TLangDispatcher::Instance().SetActiveLanguage(1); }
};

}  // namespace

struct FailedFieldsRun {
  const char* name;
  bool write;      // Write all, else Read all
  int language;    // 1 Russian, 2 English
  bool afterBrokenRead;  // a Read all broken off by a lost line left the pages cleared; then the next panel
  std::vector<VirtualPanel::Fault> faults;
  const char* box;  // the box at the end, exactly
  const char* ini = "";  // current.ini as the window starts
};

class AllPagesFailedFields : public LoopTest, public ::testing::WithParamInterface<FailedFieldsRun> {
 protected:
  // Read all cut short on its first page by a pulled line: every page holds
  // what the clear before the read left. The window is then back to idle.
  void BreakReadAll() {
    panel_->AddFault(VirtualPanel::Fault::Delay("+touchon", 400));
    const size_t before = LineCount();
    window_->tbtnReadAll->trigger();
    ASSERT_TRUE(WaitForWord("+touchon", before));
    panel_->CloseLine();
    ASSERT_TRUE(WaitUntil([this] { return Idle(); }));
    ASSERT_TRUE(WaitUntil([this] { return !messages_.empty(); }));
    Pump(200);
    messages_.clear();
    panel_ = std::make_unique<VirtualPanel>();  // the next panel, on a line of its own
    panelStarted_ = false;
    Connect();
    ASSERT_TRUE(WaitUntil([this] { return Connected(); }));
  }
};

TEST_P(AllPagesFailedFields, TheBoxSaysHowManyFieldsFailedOnWhichPages) {
  const FailedFieldsRun& c = GetParam();
  panel_->SetVersion("REV 07.502.146");
  QFile ini(folder_.path() + "/current.ini");
  ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
  ini.write(c.ini);
  ini.close();
  CreateWindow();
  TLanguageScope language(c.language);
  Connect();
  ASSERT_TRUE(WaitUntil([this] { return Connected(); }));
  if (c.afterBrokenRead) ASSERT_NO_FATAL_FAILURE(BreakReadAll());
  for (const auto& fault : c.faults) panel_->AddFault(fault);
  // The GPRS page refuses an empty identification password in a box of its own.
  int refusals = 0;
  QTimer answer;
  answer.setInterval(10);
  QObject::connect(&answer, &QTimer::timeout, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      ++refusals;
      box->button(QMessageBox::Ok)->click();
    }
  });
  answer.start();
  RunCommand(c.write ? window_->tbtnWriteAll : window_->tbtnReadAll);
  ASSERT_TRUE(WaitUntil([this] { return !messages_.empty(); }));
  Pump(100);
  EXPECT_EQ(messages_, std::vector<std::string>{c.box});
  EXPECT_EQ(refusals, c.write && c.afterBrokenRead ? 1 : 0);
  EXPECT_TRUE(Connected());
}

INSTANTIATE_TEST_SUITE_P(
    Runs, AllPagesFailedFields,
    ::testing::Values(
        // The object number and the coordinates left empty cannot be sent; the
        // empty password refuses the GPRS page, all its 20 fields for this panel.
        FailedFieldsRun{"WriteAllAfterBrokenRead", true, 1, true, {},
                        "Запись настроек завершена\nНе записано полей: 23 (\"Общие\": 3, \"GPRS\": 20)"},
        FailedFieldsRun{"WriteAllAfterBrokenReadEnglish", true, 2, true, {},
                        "Settings saving complete\nFields not written: 23 (\"Common\": 3, \"GPRS\": 20)"},
        // A word the panel refuses.
        FailedFieldsRun{"WriteAllRefusedWord", true, 1, false, {VirtualPanel::Fault::Nok("+gprsena", 3)},
                        "Запись настроек завершена\nНе записано полей: 1 (\"GPRS\": 1)"},
        FailedFieldsRun{"WriteAllRefusedNumber", true, 1, false, {VirtualPanel::Fault::Nok("+ing3", 3)},
                        "Запись настроек завершена\nНе записано полей: 1 (\"Инженерные номера\": 1)"},
        // Codes from a settings file that are no key codes are not sent, each slot on its own.
        FailedFieldsRun{"WriteAllBadKeyCodes", true, 1, false, {},
                        "Запись настроек завершена\nНе записано полей: 2 (\"Ключи Touch Memory\": 2)",
                        "[Keys]\r\nKeysN=3\r\nKeyN1=12345\r\nKeyN2=0123456789ABCDEG\r\nKeyN3=0123456789abcdef\r\n"},
        // One reply for both outputs: one field, however many labels show it.
        FailedFieldsRun{"ReadAllBadOutputsReply", false, 1, false, {VirtualPanel::Fault::BadValue("+OUTS")},
                        "Чтение настроек завершено\nНе прочитано полей: 1 (\"Настройка событий, выходов\": 1)"},
        // Replies that do not decode, on two pages.
        FailedFieldsRun{"ReadAllBadReplies", false, 1, false,
                        {VirtualPanel::Fault::BadValue("+object"), VirtualPanel::Fault::BadValue("+latit"),
                         VirtualPanel::Fault::BadValue("+gprsena")},
                        "Чтение настроек завершено\nНе прочитано полей: 3 (\"Общие\": 2, \"GPRS\": 1)"},
        FailedFieldsRun{"ReadAllBadRepliesEnglish", false, 2, false,
                        {VirtualPanel::Fault::BadValue("+object"), VirtualPanel::Fault::BadValue("+latit"),
                         VirtualPanel::Fault::BadValue("+gprsena")},
                        "Settings reading complete\nFields not read: 3 (\"Common\": 2, \"GPRS\": 1)"},
        // The traffic saving label is red after every read; only a word that
        // went unanswered makes it a failed field.
        FailedFieldsRun{"ReadAllBadTrafficSavingReply", false, 1, false, {VirtualPanel::Fault::BadValue("+cashback")},
                        "Чтение настроек завершено\nНе прочитано полей: 1 (\"GPRS\": 1)"},
        // Nothing failed: the first line alone.
        FailedFieldsRun{"CleanReadAll", false, 1, false, {}, "Чтение настроек завершено"},
        FailedFieldsRun{"CleanWriteAll", true, 1, false, {}, "Запись настроек завершена"},
        FailedFieldsRun{"CleanWriteAllEnglish", true, 2, false, {}, "Settings saving complete"}),
    [](const ::testing::TestParamInfo<FailedFieldsRun>& info) { return std::string(info.param.name); });

// Each run counts its own failures: a Read all after one with a failed field
// shows the first line alone.
TEST_F(LoopTest, TheNextRunDoesNotCarryTheFailuresOfTheLast) {
  panel_->SetVersion("REV 07.502.146");
  CreateWindow();
  Connect();
  ASSERT_TRUE(WaitUntil([this] { return Connected(); }));
  panel_->AddFault(VirtualPanel::Fault::BadValue("+object"));
  RunCommand(window_->tbtnReadAll);
  RunCommand(window_->tbtnReadAll);
  ASSERT_TRUE(WaitUntil([this] { return messages_.size() == 2; }));
  const std::string done = SharedTexts().strstr29;
  EXPECT_EQ(messages_, (std::vector<std::string>{done + "\nНе прочитано полей: 1 (\"Общие\": 1)", done}));
}

// ---------------------------------------------------------------- controls reached by name

struct NamedControlsPanel {
  const char* name;
  const char* version;
  const char* typepan;
};

class EveryPageByName : public LoopTest, public ::testing::WithParamInterface<NamedControlsPanel> {};

// Every page's read and write, the Events page in each work mode with its
// outputs set, over panels of each line and family: every control the
// session names is on its page (the fixture fails a test on any miss).
TEST_P(EveryPageByName, EveryControlTheSessionNamesIsThere) {
  const NamedControlsPanel& c = GetParam();
  panel_->SetVersion(c.version);
  panel_->SetTypePan(c.typepan);
  CreateWindow();
  Connect();
  ASSERT_TRUE(WaitUntil([this] { return Connected(); }));
  for (int mode = 1; mode <= 7; ++mode) {
    SCOPED_TRACE(testing::Message() << "work mode " << mode);
    panel_->SetValue("flagren", "000" + std::to_string(mode - 1));
    messages_.clear();
    RunCommand(window_->tbtnReadAll);
    RunCommand(window_->tbtnWriteAll);
    window_->formEvents->btnSET->click();
    ASSERT_TRUE(WaitIdleLoop());
    ASSERT_TRUE(WaitUntil([this] { return messages_.size() == 2; }));
    EXPECT_TRUE(Connected());
  }
  EXPECT_TRUE(misses_.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Panels, EveryPageByName,
    ::testing::Values(NamedControlsPanel{"OlderLine", "REV 07.500.046", "3A"},
                      NamedControlsPanel{"Family103", "REV 07.500.103", "3A"},
                      NamedControlsPanel{"Firmware502_146", "REV 07.502.146", "3A"},
                      NamedControlsPanel{"Model2On502_125", "REV 07.502.125", "3F"},
                      NamedControlsPanel{"NewLine", "REV 07.502.500", "3A"}),
    [](const ::testing::TestParamInfo<NamedControlsPanel>& info) { return std::string(info.param.name); });

// A name the window does not have is said in the log and told to the test
// (whose fixture fails on it); what was meant for the key dialog after it
// closed is dropped without a word.
TEST_F(KortunerTest, AControlNameThatIsNotThereIsSaid) {
  CreateWindow();
  TSessionWindow& session = *window_;
  EXPECT_FALSE(session.ControlHidden({"formEvents", "gbDisond"}));
  session.PostControlText({"formKeys", "SaveKeyInHistCb"}, "-1");
  session.PostFieldResult({"formEvent", "lbbtnSET"}, false);
  session.PostControlText({"formDKeys", "etKey"}, "0123456789ABCDEF");
  session.ApplyQueued();
  EXPECT_EQ(misses_, (std::vector<std::string>{"formEvents/gbDisond", "formKeys/SaveKeyInHistCb", "formEvent/lbbtnSET"}));
  const std::string memo = MemoText();
  for (const char* line : {"Элемент окна не найден: страница \"formEvents\", элемент \"gbDisond\"",
                           "Элемент окна не найден: страница \"formKeys\", элемент \"SaveKeyInHistCb\"",
                           "Элемент окна не найден: страница \"formEvent\", элемент \"lbbtnSET\""})
    EXPECT_NE(memo.find(line), std::string::npos) << line;
  EXPECT_EQ(memo.find("formDKeys"), std::string::npos);
  EXPECT_EQ(window_->siLang1->Str("strControlMissing", 1).arg("formKeys", "cb").toStdString(),
            "Window control not found: page \"formKeys\", control \"cb\"");
  misses_.clear();  // expected here
}
