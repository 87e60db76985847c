// Active language and its change listeners.
#include <gtest/gtest.h>

#include <vector>

#include "platform/language.h"

namespace {

// Every test starts with Russian active, so switching to English is a real change that reaches the
// listeners. TearDown removes every listener registered through Listen and restores Russian, so no
// test leaves state behind for the next.
class LanguageTest : public ::testing::Test {
 protected:
  void SetUp() override { SetActiveLanguage(TLanguage::Russian); }
  void TearDown() override {
    for (auto id : ids_) RemoveLanguageListener(id);
    SetActiveLanguage(TLanguage::Russian);
  }
  void Listen(std::vector<std::pair<int, TLanguage>>& log, int tag) {
    // Each listener appends its tag with the new language, so the order of entries in log shows
    // the order in which listeners were called.
    ids_.push_back(AddLanguageListener([&log, tag](TLanguage l) { log.emplace_back(tag, l); }));
  }
  std::vector<TLanguageListenerId> ids_;
};

TEST_F(LanguageTest, SwitchRunsListenersInOrderOnlyOnAChange) {
  std::vector<std::pair<int, TLanguage>> log;
  Listen(log, 1);
  Listen(log, 2);
  SetActiveLanguage(TLanguage::English);
  EXPECT_EQ(ActiveLanguage(), TLanguage::English);
  EXPECT_EQ(log, (std::vector<std::pair<int, TLanguage>>{{1, TLanguage::English},
                                                         {2, TLanguage::English}}));
  log.clear();
  SetActiveLanguage(TLanguage::English);  // already active: nothing happens
  EXPECT_TRUE(log.empty());
  // With listener 1 removed, only listener 2 records the switch back to Russian.
  RemoveLanguageListener(ids_[0]);
  SetActiveLanguage(TLanguage::Russian);
  EXPECT_EQ(log, (std::vector<std::pair<int, TLanguage>>{{2, TLanguage::Russian}}));
}

TEST_F(LanguageTest, ListenerSeesTheNewLanguageAndMayRemoveItself) {
  TLanguage seen = TLanguage::Russian;
  TLanguageListenerId self = 0;
  int calls = 0;
  // The listener reads ActiveLanguage inside the call, which must already be the new value, and
  // removes itself while being called; calls staying at 1 after the second switch shows that
  // removal took effect.
  self = AddLanguageListener([&](TLanguage) {
    seen = ActiveLanguage();
    ++calls;
    RemoveLanguageListener(self);
  });
  SetActiveLanguage(TLanguage::English);
  SetActiveLanguage(TLanguage::Russian);
  EXPECT_EQ(seen, TLanguage::English);
  EXPECT_EQ(calls, 1);
}

TEST_F(LanguageTest, StoredNumbers) {
  EXPECT_EQ(LanguageNumber(TLanguage::Russian), 1);
  EXPECT_EQ(LanguageNumber(TLanguage::English), 2);
  struct Case {
    int number;
    TLanguage lang;
  } cases[] = {{1, TLanguage::Russian}, {2, TLanguage::English}, {0, TLanguage::Russian},
               {3, TLanguage::Russian}, {-1, TLanguage::Russian}};
  // Any number other than 1 or 2, here 0, 3 and -1, is expected to read back as Russian.
  for (const auto& c : cases) EXPECT_EQ(LanguageFromNumber(c.number), c.lang) << c.number;
}

}  // namespace
