// The command loop and the all-pages commands against the virtual panel: a
// command given while another runs is run after it, and a run that the
// session's end breaks off says so.
#include <QPushButton>
#include <algorithm>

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
