// Shared message texts: both languages, and switching as a whole under readers.
#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "link/shared_texts.h"
#include "platform/language.h"

namespace {

// Each test starts and ends with Russian active, because the active language is process-wide state
// that SharedTexts() reads, and a test that switches to English would otherwise change what the
// next test sees.
class SharedTextsTest : public ::testing::Test {
 protected:
  void SetUp() override { SetActiveLanguage(TLanguage::Russian); }
  // Resetting here as well as in SetUp undoes a switch even when the test body returned early
  // after making it.
  void TearDown() override { SetActiveLanguage(TLanguage::Russian); }
};

// SharedTexts() is called anew for each check: it returns the set of the language active at the
// moment of the call, so after the switch the same members read in English.
TEST_F(SharedTextsTest, ActiveSetFollowsTheLanguage) {
  EXPECT_EQ(SharedTexts().strstr13, "ОШИБКА! Линия занята(BUSY)!");
  EXPECT_EQ(SharedTexts().strstr39, "Основное");
  EXPECT_EQ(SharedTexts().strstr40, "Резервное");
  SetActiveLanguage(TLanguage::English);
  EXPECT_EQ(SharedTexts().strstr13, "ERROR! Line is BUSY!");
  EXPECT_EQ(SharedTexts().strstr39, "Main");
  EXPECT_EQ(SharedTexts().strstr40, "Reserve");
}

// Checks the first and last member of each group (strstr1 to strstr43, strz1 to strz8, strer1 to
// strer4) in one language or the other, plus strpopupFile, which is the same file name in both
// sets.
TEST_F(SharedTextsTest, FirstAndLastOfEachGroup) {
  // SharedTextsFor returns the set of the given language whatever is active, so these references
  // do not depend on the fixture's Russian default.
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

// Each row gives both expected texts of one member, so a member of TSharedTexts without a row here
// goes unchecked.
TEST_F(SharedTextsTest, EveryTextInBothLanguages) {
  struct Case {
    const char* id;
    // A pointer to a std::string member of TSharedTexts, applied to either set with .* so one loop
    // reads the same field from both languages.
    std::string TSharedTexts::*text;
    const char* russian;
    const char* english;
  };
  // Texts are written exactly as the sets hold them, spelling, punctuation and the № sign
  // included, since EXPECT_EQ compares them byte for byte.
  const Case cases[] = {
      {"strstr1", &TSharedTexts::strstr1, "сут", "days"},
      {"strstr2", &TSharedTexts::strstr2, "час", "hour"},
      {"strstr3", &TSharedTexts::strstr3, "мин", "min"},
      {"strstr4", &TSharedTexts::strstr4, "сек", "sec"},
      {"strstr5", &TSharedTexts::strstr5, "В процессе перепрошивки возникли ошибки!", "Errors during firmware update!"},
      {"strstr6", &TSharedTexts::strstr6, "Идет очистка памяти...", "Clearing memory..."},
      {"strstr7", &TSharedTexts::strstr7, "Идет переход в режим перепрошивки...", "Going to firmware update mode..."},
      {"strstr8", &TSharedTexts::strstr8, "Идет загрузка новой версии прошивки...", "Loading new firmware version..."},
      {"strstr9", &TSharedTexts::strstr9, "Идет перепрошивка...", "Updating firmware..."},
      {"strstr10", &TSharedTexts::strstr10, "Завершить перепрошивку", "Complete firmware update"},
      {"strstr11", &TSharedTexts::strstr11, "Перепрошивка успешно завершена!", "Firmware update successful"},
      {"strstr12", &TSharedTexts::strstr12, "ОШИБКА! Слишком много ошибока от модема!", "ERROR! Too many errors from modem!"},
      {"strstr13", &TSharedTexts::strstr13, "ОШИБКА! Линия занята(BUSY)!", "ERROR! Line is BUSY!"},
      {"strstr14", &TSharedTexts::strstr14, "ОШИБКА! Не могу установить соединение или оно разорвано(NO CARRIER)!", "ERROR! Cannot establish connection or NO CARRIER!"},
      {"strstr15", &TSharedTexts::strstr15, "ОШИБКА! Нет сигнала в линии(NO DIALTONE)!", "ERROR! NO DIALTONE!"},
      {"strstr16", &TSharedTexts::strstr16, "ОШИБКА! Обрыв Соединения(DISCONNECT)!", "ERROR! DISCONNECT!"},
      {"strstr17", &TSharedTexts::strstr17, "ОШИБКА! Нет ответа(NO ANSWER)!", "ERROR! NO ANSWER!"},
      {"strstr18", &TSharedTexts::strstr18, "ОШИБКА! Невозможно прочитать версию!", "ERROR! Unable to read version!"},
      {"strstr19", &TSharedTexts::strstr19, "Инициализация модема: ATZ", "Modem initialization: ATZ"},
      {"strstr20", &TSharedTexts::strstr20, "Инициализация модема: AT", "Modem initialization: AT"},
      {"strstr21", &TSharedTexts::strstr21, "Ожидания регистрации в сети: AT+CREG", "Waiting for registration in network: AT+CREG"},
      {"strstr22", &TSharedTexts::strstr22, "Набор номера:", "Dialling:"},
      {"strstr23", &TSharedTexts::strstr23, "Не удалось подключиться", "Unable to connect"},
      {"strstr24", &TSharedTexts::strstr24, "Проверяем версию", "Checking version"},
      {"strstr25", &TSharedTexts::strstr25, "Неверная версия устройства", "Incorrect device version"},
      {"strstr26", &TSharedTexts::strstr26, "Ошибка при подключении:", "Connection error:"},
      {"strstr27", &TSharedTexts::strstr27, "Ошибка при подключении!", "Connection error!"},
      {"strstr28", &TSharedTexts::strstr28, "Ошибка при отключении:", "Disconnection error:"},
      {"strstr29", &TSharedTexts::strstr29, "Чтение настроек завершено", "Settings reading complete"},
      {"strstr30", &TSharedTexts::strstr30, "Ошибка при чтении ключа №", "Error reading key №"},
      {"strstr31", &TSharedTexts::strstr31, "Добавьте все брелоки и нажмите \"ОК\"!", "Add all trinkets and press OK!"},
      {"strstr32", &TSharedTexts::strstr32, "Не удалось перейти в режим добавления брелоков!", "Unable to go to trinkets adding mode!"},
      {"strstr33", &TSharedTexts::strstr33, "Брелоки успешно удалены!", "Trinkets successfully deleted!"},
      {"strstr34", &TSharedTexts::strstr34, "Не удалось удалить брелоки!", "Unable to delete trinkets!"},
      {"strstr35", &TSharedTexts::strstr35, "Не удалось перейти в охранный режим!", "Unable to go to security mode!"},
      {"strstr36", &TSharedTexts::strstr36, "По времени", "By time"},
      {"strstr37", &TSharedTexts::strstr37, "По смещению", "By shift"},
      {"strstr38", &TSharedTexts::strstr38, "По событию", "By event"},
      {"strstr39", &TSharedTexts::strstr39, "Основное", "Main"},
      {"strstr40", &TSharedTexts::strstr40, "Резервное", "Reserve"},
      {"strstr41", &TSharedTexts::strstr41, "ДА", "YES"},
      {"strstr42", &TSharedTexts::strstr42, "НЕТ", "NO"},
      {"strstr43", &TSharedTexts::strstr43, "Запись настроек завершена", "Settings saving complete"},
      {"strz1", &TSharedTexts::strz1, "Общие", "Common"},
      {"strz2", &TSharedTexts::strz2, "GPRS", "GPRS"},
      {"strz3", &TSharedTexts::strz3, "Настройка GPS приемника", "GPS receiver setup"},
      {"strz4", &TSharedTexts::strz4, "Настройка событий, выходов", "Events, outputs setup"},
      {"strz5", &TSharedTexts::strz5, "Флаги", "Flags"},
      {"strz6", &TSharedTexts::strz6, "История", "History"},
      {"strz7", &TSharedTexts::strz7, "Инженерные номера", "Engineering numbers"},
      {"strz8", &TSharedTexts::strz8, "Ключи Touch Memory", "Touch Memory keys"},
      {"strer1", &TSharedTexts::strer1, "Ошибка при открытии Com порта!", "Error opening Com port!"},
      {"strer2", &TSharedTexts::strer2, "ОШИБКА! Прошивка не обновлена! Не удалось записать строку из файла прошивки.", "ERROR! Firmware not updated! String recording from firmware file unsuccessful."},
      {"strer3", &TSharedTexts::strer3, "ОШИБКА! Прошивка не обновлена! Не удалось стереть содержимое флэш.", "ERROR! Firmware not updated! Flash content erase unsuccessful."},
      {"strer4", &TSharedTexts::strer4, "ОШИБКА! Прошивка не обновлена! Не удалось активировать загрузчик.", "ERROR! Firmware not updated! Loader activation unsuccessful."},
      {"strpopupFile", &TSharedTexts::strpopupFile, "K2Help.hlp", "K2Help.hlp"},
  };
  const TSharedTexts& ru = SharedTextsFor(TLanguage::Russian);
  const TSharedTexts& en = SharedTextsFor(TLanguage::English);
  // Every row is checked in both languages even after a mismatch, because EXPECT_EQ does not stop
  // the loop.
  for (const Case& c : cases) {
    // The streamed id names the failing member, since the expectation line itself is the same for
    // every row.
    EXPECT_EQ(ru.*c.text, c.russian) << c.id;
    EXPECT_EQ(en.*c.text, c.english) << c.id;
  }
}

// The Russian prompt must quote the button label in Cyrillic letters, which look like Latin O and
// K but are different bytes, so a plain reading of the text would not show which letters were
// used.
TEST_F(SharedTextsTest, KeyFobPromptQuotesCyrillicOk) {
  const std::string& text = SharedTextsFor(TLanguage::Russian).strstr31;
  // "ОК" as Cyrillic О (U+041E) and К (U+041A), not the Latin letters.
  EXPECT_NE(text.find("\"\xD0\x9E\xD0\x9A\"!"), std::string::npos);
  // The Latin form in quotes must be absent, which also rules out a text that holds both forms.
  EXPECT_EQ(text.find("\"OK\""), std::string::npos);
  // The English prompt uses the Latin letters and no quotes.
  EXPECT_EQ(SharedTextsFor(TLanguage::English).strstr31, "Add all trinkets and press OK!");
}

// A worker takes the set once and reads a whole message from it; a switch
// that comes between the take and the reads must not change what it reads.
TEST_F(SharedTextsTest, ASetTakenBeforeASwitchStaysWhole) {
  // Each language's set is fetched directly so the checks below can tell which language a
  // reference reads, independent of what is active.
  const TSharedTexts& ru = SharedTextsFor(TLanguage::Russian);
  const TSharedTexts& en = SharedTextsFor(TLanguage::English);
  // taken refers to the Russian set active since SetUp and is held across the switch, the way a
  // worker holds it while reading a message.
  const TSharedTexts& taken = SharedTexts();
  // Copies of one member from each group, so the comparison after the switch is against values
  // read before it rather than against the same reference again.
  const std::string before[] = {taken.strstr1, taken.strstr13, taken.strstr43, taken.strz8, taken.strer4};
  SetActiveLanguage(TLanguage::English);
  // Read through the same reference after the switch; equal values show that the switch chose
  // another set for later calls and left the held one unchanged.
  const std::string after[] = {taken.strstr1, taken.strstr13, taken.strstr43, taken.strz8, taken.strer4};
  for (size_t i = 0; i < std::size(before); ++i) EXPECT_EQ(after[i], before[i]) << i;
  // Beyond being unchanged, the held reference still matches the Russian set.
  EXPECT_EQ(taken.strstr13, ru.strstr13);
  EXPECT_EQ(SharedTexts().strstr13, en.strstr13);  // the next take is the new language
  SetActiveLanguage(TLanguage::Russian);
  // Switching back does not change the held reference either: it stayed on the Russian set
  // throughout.
  EXPECT_EQ(taken.strstr13, ru.strstr13);
}

}  // namespace
