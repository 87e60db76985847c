#include "link/shared_texts.h"

namespace {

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

}  // namespace

const TSharedTexts& SharedTextsFor(TLanguage Lang) {
  return Lang == TLanguage::English ? kEnglish : kRussian;
}

// One atomic read of the language picks one complete, never-changing set.
const TSharedTexts& SharedTexts() { return SharedTextsFor(ActiveLanguage()); }
