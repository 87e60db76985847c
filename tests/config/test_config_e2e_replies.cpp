// Kortuner end to end on a line at the panel's real speed: a value holding the
// letters "OK" whose reply stalls right after them is read whole, and the next
// read gets its own reply.
#include "kortuner_fixture.h"

namespace {

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace

TEST_F(KortunerTest, APasswordHoldingOkLeavesTheNextReadItsOwnReply) {
  VirtualPanel::Pacing pacing;
  pacing.emulateLine = true;
  panel_->SetPacing(pacing);
  panel_->SetValue("servpswd", "BOOK1234");
  panel_->SetValue("object", "0123");
  CreateWindow();
  const auto tune = window_->FTuneModem;
  window_->FTuneModem = [tune](TModemWorker& m) {
    tune(m);
    m.QuietGapMs = 400;  // the stall below stays well within it
  };
  Connect();
  ASSERT_TRUE(WaitUntil([this] { return Connected(); }));

  // The password's reply stalls after "BOOK" for longer than the command loop
  // takes to send the Common page's first read.
  panel_->AddFault(VirtualPanel::Fault::PauseInReply("+servpswd", "BOOK", 150));
  EXPECT_TRUE(window_->FController->SendTerminalLine("+servpswd"));
  const size_t before = LineCount();
  window_->tbtnRead->trigger();
  ASSERT_TRUE(WaitIdleLoop());
  ASSERT_FALSE(Lines(before).empty());
  EXPECT_EQ(Lines(before).front(), "+object");
  EXPECT_EQ(window_->formCommon->etObjNum->text(), "123");
  EXPECT_EQ(LabelColor(window_->formCommon->lbetObjNum), QColor(Qt::blue));
  const std::string memo = MemoText();
  EXPECT_TRUE(Contains(memo, "servpswd>********")) << memo;
  EXPECT_FALSE(Contains(memo, "1234")) << memo;
}
