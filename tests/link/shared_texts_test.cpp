// Shared message texts: both languages, and switching as a whole under readers.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "link/shared_texts.h"
#include "platform/language.h"

namespace {

// The active language is process-wide state, so each test starts and ends on Russian and none
// depends on the order in which tests run.
class SharedTextsTest : public ::testing::Test {
 protected:
  void SetUp() override { SetActiveLanguage(TLanguage::Russian); }
  void TearDown() override { SetActiveLanguage(TLanguage::Russian); }
};

// SharedTexts() gives the set of the active language, so the same field reads differently after a
// switch.
TEST_F(SharedTextsTest, ActiveSetFollowsTheLanguage) {
  EXPECT_EQ(SharedTexts().strstr13, "ОШИБКА! Линия занята(BUSY)!");
  EXPECT_EQ(SharedTexts().strstr39, "Основное");
  EXPECT_EQ(SharedTexts().strstr40, "Резервное");
  SetActiveLanguage(TLanguage::English);
  EXPECT_EQ(SharedTexts().strstr13, "ERROR! Line is BUSY!");
  EXPECT_EQ(SharedTexts().strstr39, "Main");
  EXPECT_EQ(SharedTexts().strstr40, "Reserve");
}

TEST_F(SharedTextsTest, FirstAndLastOfEachGroup) {
  // SharedTextsFor gives one language's set whatever the active language is.
  const TSharedTexts& ru = SharedTextsFor(TLanguage::Russian);
  const TSharedTexts& en = SharedTextsFor(TLanguage::English);
  EXPECT_EQ(ru.strstr1, "сут");
  EXPECT_EQ(en.strstr4, "sec");
  EXPECT_EQ(ru.strstr5, "В процессе перепрошивки возникли ошибки!");
  EXPECT_EQ(en.strstr12, "ERROR! Too many errors from modem!");
  EXPECT_EQ(ru.strstr18, "ОШИБКА! Невозможно прочитать версию!");
  EXPECT_EQ(en.strstr28, "Disconnection error:");
  EXPECT_EQ(ru.strstr30, "Ошибка при чтении ключа №");
  EXPECT_EQ(ru.strstr42, "НЕТ");
  EXPECT_EQ(ru.strstr43, "Запись настроек завершена");
  EXPECT_EQ(en.strstr43, "Settings saving complete");
  EXPECT_EQ(ru.strz1, "Общие");
  EXPECT_EQ(en.strz8, "Touch Memory keys");
  EXPECT_EQ(ru.strer1, "Ошибка при открытии Com порта!");
  EXPECT_EQ(en.strer4, "ERROR! Firmware not updated! Loader activation unsuccessful.");
  EXPECT_EQ(ru.strpopupFile, "K2Help.hlp");
  EXPECT_EQ(en.strpopupFile, "K2Help.hlp");
}

// Only the Russian prompt is searched for the Cyrillic letters; the English one is compared whole.
TEST_F(SharedTextsTest, KeyFobPromptQuotesCyrillicOk) {
  const std::string& text = SharedTextsFor(TLanguage::Russian).strstr31;
  // "ОК" as Cyrillic О (U+041E) and К (U+041A), not the Latin letters.
  EXPECT_NE(text.find("\"\xD0\x9E\xD0\x9A\"!"), std::string::npos);
  EXPECT_EQ(text.find("\"OK\""), std::string::npos);
  EXPECT_EQ(SharedTextsFor(TLanguage::English).strstr31, "Add all trinkets and press OK!");
}

TEST_F(SharedTextsTest, ReaderThreadNeverSeesAMixedSet) {
  const TSharedTexts& ru = SharedTextsFor(TLanguage::Russian);
  const TSharedTexts& en = SharedTextsFor(TLanguage::English);
  std::atomic<bool> stop{false};
  std::atomic<long> mixed{0}, reads{0};
  std::thread reader([&] {
    while (!stop.load()) {
      // The reader takes the active set once per pass and compares four fields from different
      // groups with both fixed sets. A set taken field by field from both languages would match
      // neither and count as mixed.
      const TSharedTexts& t = SharedTexts();
      const bool isRu = t.strstr1 == ru.strstr1 && t.strstr13 == ru.strstr13 &&
                        t.strstr43 == ru.strstr43 && t.strer4 == ru.strer4;
      const bool isEn = t.strstr1 == en.strstr1 && t.strstr13 == en.strstr13 &&
                        t.strstr43 == en.strstr43 && t.strer4 == en.strer4;
      if (!isRu && !isEn) ++mixed;
      ++reads;
    }
  });
  // An odd i picks Russian, so the 20000 switches alternate and end on Russian.
  for (int i = 0; i < 20000; ++i)
    SetActiveLanguage(i % 2 ? TLanguage::Russian : TLanguage::English);
  while (reads.load() < 1000) std::this_thread::yield();
  stop = true;
  reader.join();
  EXPECT_EQ(mixed.load(), 0);
}

}  // namespace
