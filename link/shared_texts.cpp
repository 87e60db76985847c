/*
 * Keeps two built-in text sets, Russian and English, and one active-set pointer per language that
 * a replacement can redirect. Readers load the pointer with acquire ordering and get a reference
 * to a set that is never changed or freed, so a reference taken before a replacement stays valid.
 * ReplaceSharedTexts points the slot back at the built-in set when the new texts equal it, and
 * otherwise keeps a copy for the rest of the run. SharedTextIds pairs each field name with its
 * member pointer and a flag, so code can reach the fields of a set by name.
 */
#include "link/shared_texts.h"

#include <atomic>
#include <deque>
#include <mutex>

namespace {

// Aggregate initialization fills TSharedTexts fields in declaration order. Each set must therefore
// list its texts in the order of the struct's fields.
const TSharedTexts kRussian{
    // duration words
    "сут", "час", "мин", "сек",
    // firmware update
    "В процессе перепрошивки возникли ошибки!", "Идет очистка памяти...",
    "Идет переход в режим перепрошивки...", "Идет загрузка новой версии прошивки...",
    "Идет перепрошивка...", "Завершить перепрошивку", "Перепрошивка успешно завершена!",
    // modem
    "ОШИБКА! Слишком много ошибока от модема!", "ОШИБКА! Линия занята(BUSY)!",
    "ОШИБКА! Не могу установить соединение или оно разорвано(NO CARRIER)!",
    "ОШИБКА! Нет сигнала в линии(NO DIALTONE)!", "ОШИБКА! Обрыв Соединения(DISCONNECT)!",
    "ОШИБКА! Нет ответа(NO ANSWER)!", "ОШИБКА! Невозможно прочитать версию!",
    // connect and disconnect
    "Инициализация модема: ATZ", "Инициализация модема: AT",
    "Ожидания регистрации в сети: AT+CREG", "Набор номера:", "Не удалось подключиться",
    "Проверяем версию", "Неверная версия устройства", "Ошибка при подключении:",
    "Ошибка при подключении!", "Ошибка при отключении:",
    // pages, keys and key fobs
    "Чтение настроек завершено", "Ошибка при чтении ключа №",
    "Добавьте все брелоки и нажмите \"ОК\"!",  // ОК in Cyrillic letters
    "Не удалось перейти в режим добавления брелоков!", "Брелоки успешно удалены!",
    "Не удалось удалить брелоки!", "Не удалось перейти в охранный режим!",
    // history list
    "По времени", "По смещению", "По событию", "Основное", "Резервное", "ДА", "НЕТ",
    "Запись настроек завершена",
    // main window: page tree
    "Общие", "GPRS", "Настройка GPS приемника", "Настройка событий, выходов", "Флаги",
    "История", "Инженерные номера", "Ключи Touch Memory",
    // main window: errors
    "Ошибка при открытии Com порта!",
    "ОШИБКА! Прошивка не обновлена! Не удалось записать строку из файла прошивки.",
    "ОШИБКА! Прошивка не обновлена! Не удалось стереть содержимое флэш.",
    "ОШИБКА! Прошивка не обновлена! Не удалось активировать загрузчик.",
    // help file
    "K2Help.hlp",
};

const TSharedTexts kEnglish{
    "days", "hour", "min", "sec",
    "Errors during firmware update!", "Clearing memory...", "Going to firmware update mode...",
    "Loading new firmware version...", "Updating firmware...", "Complete firmware update",
    "Firmware update successful",
    "ERROR! Too many errors from modem!", "ERROR! Line is BUSY!",
    "ERROR! Cannot establish connection or NO CARRIER!", "ERROR! NO DIALTONE!",
    "ERROR! DISCONNECT!", "ERROR! NO ANSWER!", "ERROR! Unable to read version!",
    "Modem initialization: ATZ", "Modem initialization: AT",
    "Waiting for registration in network: AT+CREG", "Dialling:", "Unable to connect",
    "Checking version", "Incorrect device version", "Connection error:", "Connection error!",
    "Disconnection error:",
    "Settings reading complete", "Error reading key №", "Add all trinkets and press OK!",
    "Unable to go to trinkets adding mode!", "Trinkets successfully deleted!",
    "Unable to delete trinkets!", "Unable to go to security mode!",
    "By time", "By shift", "By event", "Main", "Reserve", "YES", "NO",
    "Settings saving complete",
    "Common", "GPRS", "GPS receiver setup", "Events, outputs setup", "Flags", "History",
    "Engineering numbers", "Touch Memory keys",
    "Error opening Com port!",
    "ERROR! Firmware not updated! String recording from firmware file unsuccessful.",
    "ERROR! Firmware not updated! Flash content erase unsuccessful.",
    "ERROR! Firmware not updated! Loader activation unsuccessful.",
    "K2Help.hlp",
};

// Slot 0 holds Russian and slot 1 English. Every function here maps any language other than
// English to slot 0.
std::atomic<const TSharedTexts*> gActive[kLanguageCount] = {&kRussian, &kEnglish};

}  // namespace

const TSharedTexts& BuiltInSharedTexts(TLanguage Lang) {
  // Any language other than English yields the Russian set.
  return Lang == TLanguage::English ? kEnglish : kRussian;
}

const TSharedTexts& SharedTextsFor(TLanguage Lang) {
  // The acquire load pairs with the release store in ReplaceSharedTexts, so the contents of a
  // newly installed set are visible to any thread that sees its pointer.
  return *gActive[Lang == TLanguage::English ? 1 : 0].load(std::memory_order_acquire);
}

void ReplaceSharedTexts(TLanguage Lang, const TSharedTexts& Texts) {
  // Every set installed stays until the program ends: a worker may still read
  // one it took before the replacement. Sets change only when a language file
  // is loaded, so they stay few.
  static std::mutex lock;
  // A deque keeps references to its elements valid when more are appended at the end, which the
  // published pointers rely on.
  static std::deque<TSharedTexts> installed;
  std::atomic<const TSharedTexts*>& slot = gActive[Lang == TLanguage::English ? 1 : 0];
  const std::lock_guard<std::mutex> hold(lock);
  // An install equal to the active set changes nothing. One equal to the built-in set reuses it
  // without a copy.
  if (*slot.load(std::memory_order_acquire) == Texts) return;
  const TSharedTexts* set = &BuiltInSharedTexts(Lang);
  if (!(*set == Texts)) set = &installed.emplace_back(Texts);
  // The store is made only after the copy is complete, under the mutex that also serializes
  // concurrent replacements.
  slot.store(set, std::memory_order_release);
}

// One atomic read of the language picks one complete, never-changing set.
const TSharedTexts& SharedTexts() { return SharedTextsFor(ActiveLanguage()); }

const std::vector<TSharedTextId>& SharedTextIds() {
  using T = TSharedTexts;
  // The vector is built once on first use; C++ guarantees that initialization of a function-local
  // static happens once, even with concurrent callers. Each name matches the member it points to.
  // The third field is false for the strstr entries and true for the others.
  static const std::vector<TSharedTextId> ids = {
      {"strstr1", &T::strstr1, false},   {"strstr2", &T::strstr2, false},   {"strstr3", &T::strstr3, false},
      {"strstr4", &T::strstr4, false},   {"strstr5", &T::strstr5, false},   {"strstr6", &T::strstr6, false},
      {"strstr7", &T::strstr7, false},   {"strstr8", &T::strstr8, false},   {"strstr9", &T::strstr9, false},
      {"strstr10", &T::strstr10, false}, {"strstr11", &T::strstr11, false}, {"strstr12", &T::strstr12, false},
      {"strstr13", &T::strstr13, false}, {"strstr14", &T::strstr14, false}, {"strstr15", &T::strstr15, false},
      {"strstr16", &T::strstr16, false}, {"strstr17", &T::strstr17, false}, {"strstr18", &T::strstr18, false},
      {"strstr19", &T::strstr19, false}, {"strstr20", &T::strstr20, false}, {"strstr21", &T::strstr21, false},
      {"strstr22", &T::strstr22, false}, {"strstr23", &T::strstr23, false}, {"strstr24", &T::strstr24, false},
      {"strstr25", &T::strstr25, false}, {"strstr26", &T::strstr26, false}, {"strstr27", &T::strstr27, false},
      {"strstr28", &T::strstr28, false}, {"strstr29", &T::strstr29, false}, {"strstr30", &T::strstr30, false},
      {"strstr31", &T::strstr31, false}, {"strstr32", &T::strstr32, false}, {"strstr33", &T::strstr33, false},
      {"strstr34", &T::strstr34, false}, {"strstr35", &T::strstr35, false}, {"strstr36", &T::strstr36, false},
      {"strstr37", &T::strstr37, false}, {"strstr38", &T::strstr38, false}, {"strstr39", &T::strstr39, false},
      {"strstr40", &T::strstr40, false}, {"strstr41", &T::strstr41, false}, {"strstr42", &T::strstr42, false},
      {"strstr43", &T::strstr43, false},
      {"strz1", &T::strz1, true},        {"strz2", &T::strz2, true},        {"strz3", &T::strz3, true},
      {"strz4", &T::strz4, true},        {"strz5", &T::strz5, true},        {"strz6", &T::strz6, true},
      {"strz7", &T::strz7, true},        {"strz8", &T::strz8, true},
      {"strer1", &T::strer1, true},      {"strer2", &T::strer2, true},      {"strer3", &T::strer3, true},
      {"strer4", &T::strer4, true},      {"strpopupFile", &T::strpopupFile, true},
  };
  // The reference stays valid for the rest of the run.
  return ids;
}
