// The Flags page end to end: the panel's flag word as circles, the reset, and
// the columns by work mode, panel line and language.
#include <QPushButton>
#include <QTableWidget>

#include "config/window/form_events.h"
#include "config/window/form_flags.h"
#include "config/window/translation.h"
#include "kortuner_fixture.h"
#include "platform/ini_file.h"

namespace {

const QColor kLime(0, 255, 0);

}  // namespace

class FlagsPageTest : public KortunerTest {
 protected:
  void TearDown() override {
    TLangDispatcher::Instance().SetActiveLanguage(1);
    KortunerTest::TearDown();
  }
  void ConnectPanel(const char* version = "REV 07.502.146") { ConnectShowing(&TformMain::formFlags, version); }
  TformFlags* Page() { return window_->formFlags; }
  // The circles that are lit, by name.
  std::vector<std::string> Lit() {
    std::vector<std::string> lit;
    for (auto* row : {&Page()->shs, &Page()->shv})
      for (TShape* s : *row) {
        const QColor c = s->BrushColor();
        if (c == kLime) lit.push_back(s->objectName().toStdString());
        else EXPECT_EQ(c, QColor(Qt::white)) << s->objectName().toStdString();
      }
    return lit;
  }
  void LightAll() {
    for (auto* row : {&Page()->shs, &Page()->shv})
      for (TShape* s : *row) s->SetBrushColor(kLime);
  }
  std::vector<std::string> Headers() {
    std::vector<std::string> h;
    for (int c = 0; c < 8; ++c)
      if (!Page()->StringGrid1->isColumnHidden(c)) h.push_back(Page()->StringGrid1->item(0, c)->text().toStdString());
    return h;
  }
  QColor DefaultText() const { return QApplication::palette().color(QPalette::WindowText); }
};

struct FlagWord {
  const char* word;
  std::vector<std::string> lit;
};

class FlagWords : public FlagsPageTest, public ::testing::WithParamInterface<FlagWord> {};

// Bit 2k is item k + 1 triggered, bit 2k + 1 restored; item 7 is the power,
// item 8 input 7.
TEST_P(FlagWords, EachSetFlagLightsItsCircle) {
  panel_->SetValue("MFLAG", GetParam().word);
  ConnectPanel();
  LightAll();  // the read clears the page first
  const size_t before = LineCount();
  RunCommand(window_->tbtnRead);
  EXPECT_EQ(Lines(before), std::vector<std::string>{"+MFLAG"});
  EXPECT_EQ(Lit(), GetParam().lit);
  EXPECT_EQ(LabelColor(Page()->lbbtnRST), DefaultText());
}

INSTANTIATE_TEST_SUITE_P(
    Words, FlagWords,
    ::testing::Values(FlagWord{"0001", {"shs1"}},  // input 1 triggered
                      FlagWord{"2000", {"shv7"}},  // the power restored
                      FlagWord{"4000", {"shs8"}},  // input 7 triggered
                      FlagWord{"0000", {}},
                      FlagWord{"2345", {"shs1", "shs2", "shs4", "shs5", "shv5", "shv7"}},
                      FlagWord{"1FFFF", {"shs1", "shs2", "shs3", "shs4", "shs5", "shs6", "shs7", "shs8", "shv1",
                                         "shv2", "shv3", "shv4", "shv5", "shv6", "shv7", "shv8"}}),  // higher bits ignored
    [](const ::testing::TestParamInfo<FlagWord>& info) { return "x" + std::string(info.param.word); });

// A failed read leaves every circle white and says nothing.
TEST_F(FlagsPageTest, AFailedReadLeavesTheCirclesWhiteAndSaysNothing) {
  ConnectPanel();
  for (const auto& fault : {VirtualPanel::Fault::BadValue("+MFLAG", "ZZ"), VirtualPanel::Fault::Error("+MFLAG")}) {
    panel_->SetValue("MFLAG", "FFFF");
    panel_->AddFault(fault);
    LightAll();
    RunCommand(window_->tbtnRead);
    EXPECT_EQ(Lit(), std::vector<std::string>{});
    EXPECT_TRUE(messages_.empty());
    EXPECT_EQ(LabelColor(Page()->lbbtnRST), DefaultText());
    EXPECT_TRUE(Connected());
  }
}

// The circles turn white only when the panel took the reset; a refused reset
// leaves them as read and colours the button's label red.
TEST_F(FlagsPageTest, TheResetWhitensTheCirclesOnlyWhenThePanelTookIt) {
  panel_->SetValue("MFLAG", "0003");
  settingMs_ = 150;
  ConnectPanel();
  RunCommand(window_->tbtnRead);
  ASSERT_EQ(Lit(), (std::vector<std::string>{"shs1", "shv1"}));

  panel_->AddFault(VirtualPanel::Fault::NoReply("+mflag", 3));
  size_t before = LineCount();
  Page()->btnRST->click();
  EXPECT_EQ(Lit(), (std::vector<std::string>{"shs1", "shv1"}));  // not before the panel has answered
  ASSERT_TRUE(WaitIdleLoop());
  EXPECT_EQ(CountLines("+mflag", before), 3);
  EXPECT_EQ(Lit(), (std::vector<std::string>{"shs1", "shv1"}));
  EXPECT_EQ(LabelColor(Page()->lbbtnRST), QColor(Qt::red));
  EXPECT_EQ(panel_->Value("MFLAG"), "0003");

  before = LineCount();
  Page()->btnRST->click();
  EXPECT_EQ(LabelColor(Page()->lbbtnRST), DefaultText());  // a new reset, no old result
  ASSERT_TRUE(WaitIdleLoop());
  EXPECT_EQ(Lines(before), std::vector<std::string>{"+mflag"});
  EXPECT_EQ(Lit(), std::vector<std::string>{});
  EXPECT_EQ(LabelColor(Page()->lbbtnRST), QColor(Qt::blue));
  EXPECT_EQ(panel_->Value("MFLAG"), "0000");
}

TEST_F(FlagsPageTest, WithoutASessionTheResetButtonDoesNothing) {
  CreateWindow();
  LightAll();
  Page()->btnRST->click();
  Pump(100);
  EXPECT_EQ(Lit().size(), 16u);
  EXPECT_EQ(LineCount(), 0u);
}

// Input 7 has a column only in work modes 5 and 7; without it the power stands
// in the seventh column. A new-line panel shows input 1 alone, and the next
// panel gets every column back.
TEST_F(FlagsPageTest, TheColumnsFollowTheWorkModeAndThePanelLine) {
  CreateWindow();
  window_->ShowPage(Page());
  TformEvents* events = window_->formEvents;
  auto x = [this](TShape* s) { return s->mapTo(Page(), QPoint(0, 0)).x(); };
  const int w = TformFlags::kColumnWidth;

  events->RadioButton1->setChecked(true);
  Page()->ArrangeColumns();
  Pump(20);
  EXPECT_EQ(Headers(), (std::vector<std::string>{"Вход 1", "Вход 2", "Вход 3", "Вход 4", "Вход 5", "Вход 6",
                                                 "Питание"}));
  EXPECT_TRUE(Page()->shs[7]->isHidden());
  EXPECT_TRUE(Page()->shv[7]->isHidden());
  EXPECT_EQ(x(Page()->shs[6]), x(Page()->shs[5]) + w);  // the power under the seventh column
  EXPECT_EQ(x(Page()->shv[6]), x(Page()->shv[5]) + w);
  EXPECT_EQ(Page()->StringGrid1->width(), 7 * w);

  for (QRadioButton* mode : {events->RadioButton5, events->RadioButton7}) {
    mode->setChecked(true);
    window_->ShowPage(window_->formCommon);
    window_->ShowPage(Page());  // showing the page arranges it
    Pump(20);
    EXPECT_EQ(Headers(), (std::vector<std::string>{"Вход 1", "Вход 2", "Вход 3", "Вход 4", "Вход 5", "Вход 6",
                                                   "Вход 7", "Питание"}));
    EXPECT_FALSE(Page()->shs[7]->isHidden());
    EXPECT_EQ(x(Page()->shs[7]), x(Page()->shs[5]) + w);
    EXPECT_EQ(x(Page()->shs[6]), x(Page()->shs[5]) + 2 * w);
    EXPECT_EQ(Page()->StringGrid1->width(), 8 * w);
  }

  ConnectPanel("REV 07.502.500");
  Pump(20);
  EXPECT_EQ(Headers(), std::vector<std::string>{"Вход 1"});
  for (size_t k = 1; k < 8; ++k) EXPECT_TRUE(Page()->shs[k]->isHidden() && Page()->shv[k]->isHidden()) << k;
  EXPECT_FALSE(Page()->shs[0]->isHidden());
  EXPECT_TRUE(Page()->Label7->isHidden());
  EXPECT_TRUE(Page()->Label9->isHidden());
  TLangDispatcher::Instance().SetActiveLanguage(2);  // a new language keeps the single column
  EXPECT_EQ(Headers(), std::vector<std::string>{"Enter 1"});
  TLangDispatcher::Instance().SetActiveLanguage(1);

  window_->tbtnDisconnect->trigger();
  ASSERT_TRUE(Idle());
  // The new-line panel left the Events page in mode 1; mode 7 again.
  SetRadioChecked(events->RadioButton7, true);
  window_->ShowPage(window_->formCommon);
  window_->ShowPage(Page());
  EXPECT_EQ(Headers().size(), 8u);
  for (size_t k = 0; k < 8; ++k) EXPECT_FALSE(Page()->shs[k]->isHidden()) << k;
  EXPECT_FALSE(Page()->Label7->isHidden());
}

TEST_F(FlagsPageTest, TheHeadersFollowTheLanguage) {
  CreateWindow();
  window_->formEvents->RadioButton1->setChecked(true);
  TLangDispatcher::Instance().SetActiveLanguage(2);
  EXPECT_EQ(Headers(), (std::vector<std::string>{"Enter 1", "Enter 2", "Enter 3", "Enter 4", "Enter 5", "Enter 6",
                                                 "Power"}));
  EXPECT_EQ(Page()->lbbtnRST->text(), "Reset flags");
  EXPECT_EQ(Page()->Label2->text(), "Event flags (Triggering)");
  TLangDispatcher::Instance().SetActiveLanguage(1);
  EXPECT_EQ(Headers().back(), "Питание");
  EXPECT_EQ(Page()->lbbtnRST->text(), "Сбросить флаги");
}

// The page is only read: Write sends nothing, Write all passes it by, and no
// settings file holds it.
TEST_F(FlagsPageTest, ThePageIsNeverWrittenNorSaved) {
  panel_->SetValue("MFLAG", "0001");
  ConnectPanel();
  RunCommand(window_->tbtnRead);
  size_t before = LineCount();
  RunCommand(window_->tbtnWrite);
  EXPECT_EQ(LineCount(), before);
  before = LineCount();
  RunCommand(window_->tbtnWriteAll);
  EXPECT_EQ(CountLines("+MFLAG", before) + CountLines("+mflag", before), 0);
  window_.reset();
  TIniFile ini((folder_.path() + "/current.ini").toStdString());
  EXPECT_TRUE(ini.ReadSection("formFlags").empty());
}
