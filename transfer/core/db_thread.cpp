#include "transfer/core/db_thread.h"

#include <charconv>
#include <exception>
#include <fstream>
#include <sstream>

#include "link/log_secrets.h"
#include "platform/codepage.h"
#include "transfer/core/history_decode.h"
#include "transfer/core/my_db.h"
#include "transfer/core/nmea.h"

namespace {

const char* const kNoHistory = "Не удалось прочитать историю!";
const char* const kNoVersion = "Не удалось прочитать версию!";
const char* const kNoDatabase = "Не удалось подключиться к БД. Измените настройки подключения!";
const char* const kNoObject = "Ошибка! Не удалось прочитать номер объекта и пароль!";
const char* const kNoPgps = "Ошибка! Не удалось прочитать PGPS.";
const char* const kNoRid = "Ошибка! Не могу прочитать RID.";
const char* const kStoreFailed = "Ошибка! Не удалось записать историю в БД: ";

// A whole decimal number, as the settings and header values hold them.
bool ParseDecimal(const std::string& text, int& value) {
  const char* begin = text.data();
  const char* end = text.data() + text.size();
  if (begin != end && *begin == '+') ++begin;
  auto [ptr, ec] = std::from_chars(begin, end, value);
  return ec == std::errc() && ptr == end && begin != end;
}

bool ParseHex(const std::string& text, int& value) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value, 16);
  return ec == std::errc() && ptr == end && !text.empty();
}

// A record text that reads as a record: an empty slot, or a text whose checksum
// holds and whose fields convert with the firmware's layout.
bool RecordDecodes(int major, int minor, int n, const std::string& text) {
  if (text == EmptyRecordText()) return true;
  kortrans::TRecordRow fields;
  return CheckRecordSum(n, text) && kortrans::DecodeRecord(major, minor, text, fields);
}

}  // namespace

TDBThread::TDBThread(const TMSOpt& opt) : FDB(std::make_unique<TMyDB>(opt)) {}

TDBThread::~TDBThread() {
  Terminate();
  WaitFor();
}

void TDBThread::Start() {
  if (thread_.joinable()) return;
  thread_ = std::thread([this] { Execute(); });
}

void TDBThread::WaitFor() {
  if (thread_.joinable()) thread_.join();
}

void TDBThread::DoMessage(const std::string& text) {
  if (Events.OnMessage) Events.OnMessage(text);
}
void TDBThread::DoConnected(bool b) {
  if (Events.OnConnected) Events.OnConnected(b);
}
void TDBThread::DoMenus(bool b) {
  if (Events.OnMenus) Events.OnMenus(b);
}
void TDBThread::DoProgressMax(int n) {
  if (Events.OnProgressMax) Events.OnProgressMax(n);
}
void TDBThread::DoProgressStep(int n) {
  if (Events.OnProgressStep) Events.OnProgressStep(n);
}

bool TDBThread::LoadFile() {
  FFileLines.clear();
  recordLine_.clear();
  std::ifstream in(FFileName, std::ios::binary);
  if (!in) return false;
  std::ostringstream raw;
  raw << in.rdbuf();
  if (in.bad()) return false;
  const std::string text = Cp1251ToUtf8(raw.str());

  size_t pos = 0;
  while (pos < text.size()) {
    const size_t end = text.find_first_of("\r\n", pos);
    // The writer ends every line it finishes: a last line without its end was
    // cut short (a full disk) and counts as missing, not as a damaged record.
    if (end == std::string::npos) break;
    std::string line = text.substr(pos, end - pos);
    pos = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);

    TFileLine item;
    size_t sep = line.find('>');
    if (sep == std::string::npos) {
      item.Value = std::move(line);
    } else {
      item.Name = line.substr(0, sep);
      item.Value = line.substr(sep + 1);
    }
    FFileLines.push_back(std::move(item));
  }
  return true;
}

void TDBThread::Execute() {
  if (LoadFile()) {
    DoMenus(false);
    // Five header lines and at least one record line.
    if (FFileLines.size() < 6 || FFileLines[0].Name != "VER" || Terminated()) {
      DoMessage(kNoHistory);
    } else {
      try {
        FVersion = FFileLines[0].Value;
        DoMessage("Версия Korvant из файла = " + FVersion);
        if (!ParseFirmwareVersion(FVersion, FMajor, FMinor))
          throw std::runtime_error("version");
        if (!KnownFirmware(FMajor)) {
          // Refused before anything is stored: the decoders would store nothing.
          DoMessage("Ошибка! Версия прошивки " + FVersion +
                    " не поддерживается: история в БД не записана.");
        } else if (!Terminated()) {
          if (FDB->Connected()) {
            DoMenus(false);
            Transfer();
          } else {
            DoMessage(kNoDatabase);
          }
        }
      } catch (const std::exception&) {
        if (FDB->InTransaction()) FDB->RollbackTransaction();
        DoMessage(kNoVersion);
      }
      DoMenus(false);
    }
  }
  FFileLines.clear();
  recordLine_.clear();
  damagedRecords_.clear();
  Terminate();
  DoMenus(true);
  DoConnected(false);
  finished_ = true;
}

void TDBThread::Transfer() {
  int obj = 0;
  if (CheckObject(obj) && !Terminated() && ReadPosition(obj)) ReadHistory(obj);
  Terminate();
}

bool TDBThread::CheckObject(int& obj) {
  if (FFileLines[1].Name != "ID" || FFileLines[2].Name != "PSWD") return false;
  if (!ParseDecimal(FFileLines[1].Value, obj)) {
    DoMessage(kNoObject);
    return false;
  }
  const std::string& password = FFileLines[2].Value;
  DoMessage("Номер объекта = " + std::to_string(obj));
  DoMessage("Пароль = " + StarsFor(password));  // the password never shows
  if (FDB->CheckObjectPassword(obj, password)) return true;
  DoMessage(PasswordCheckFailure(*FDB));
  return false;
}

bool TDBThread::ReadPosition(int obj) {
  if (FFileLines[3].Name != "PGPS") {
    DoMessage(kNoPgps);
    return false;
  }
  FDB->UpdateObjectFix(obj, TNMEA::FromText(FFileLines[3].Value));
  return true;
}

bool TDBThread::ReadRID(int& rid) {
  // A pointer outside the ring cannot come from a panel: the file is damaged.
  if (FFileLines[4].Name != "RID" || !ParseDecimal(FFileLines[4].Value, rid) || rid < 0 ||
      rid > kMaxRecordIndex) {
    DoMessage(kNoRid);
    return false;
  }
  return true;
}

// Record lookup by number: the first line that decodes wins. A damaged line
// (failed checksum, fields that do not convert) stands for its number only when
// no line for that number decodes, so garbage before a record cannot hide it.
void TDBThread::IndexRecordLines() {
  recordLine_.clear();
  damagedRecords_.clear();
  for (std::size_t i = 0; i < FFileLines.size(); ++i) {
    const TFileLine& line = FFileLines[i];
    int n;
    if (line.Name.size() != 4 || !ParseHex(line.Name, n)) continue;
    const auto [it, first] = recordLine_.emplace(n, i);
    if (first) {
      if (!RecordDecodes(FMajor, FMinor, n, line.Value)) damagedRecords_.insert(n);
    } else if (damagedRecords_.count(n) > 0 && RecordDecodes(FMajor, FMinor, n, line.Value)) {
      it->second = i;
      damagedRecords_.erase(n);
    }
  }
}

void TDBThread::ReadHistory(int obj) {
  int rid = 0;
  if (!ReadRID(rid) || Terminated()) return;
  IndexRecordLines();
  int first = 0;
  if (!ParseHex(FFileLines[5].Name, first)) throw std::runtime_error("record number");
  // A ring that never came round holds only the records below its pointer, so
  // a file whose first record is at the pointer or beyond it (record 0000 with
  // pointer 0 among them) is of a wrapped ring.
  const bool wrapped = first >= rid;

  THistoryPager::THooks hooks;
  hooks.ReadSource = [this](int a, int b, TRecordList& list) { return ReadFileRecords(a, b, list); };
  hooks.StorePage = [this, obj](const TRecordList& page) { return StorePage(obj, page); };
  hooks.SetRemoteRID = [this, obj](int value) {
    return CommitPages() && FDB->SetRemoteRID(obj, value);
  };
  hooks.StopRequested = [this] { return Terminated(); };
  hooks.OnMessage = [this](const std::string& text) { DoMessage(text); };
  hooks.OnProgressMax = [this](int n) { DoProgressMax(n); };
  hooks.OnProgressStep = [this](int n) { DoProgressStep(n); };
  THistoryPager pager(std::move(hooks));

  pagesPending_ = 0;
  recordsAsked_ = recordsMissing_ = 0;
  const int damagedBefore = FDB->TalliedRowsStored();
  const bool fill = pager.ReadRing(rid, wrapped);
  // Pages read before a stop or a failed fetch are kept.
  const bool stored = CommitPages();
  if (FDB->RecordsStoredAlready() > 0) DoMessage(TMyDB::StoredAlreadyText(FDB->RecordsStoredAlready()));
  if (recordsMissing_ > 0)
    DoMessage("Ошибка! В файле нет " + std::to_string(recordsMissing_) + " из " +
              std::to_string(recordsAsked_) +
              " записей истории: в БД записаны только записи из файла.");
  // Only the damaged rows this load stored: a file loaded again stores none.
  const int damaged = FDB->TalliedRowsStored() - damagedBefore;
  if (damaged > 0)
    DoMessage("Ошибка! Записи истории, повреждённые в файле, записаны в БД как повреждённые: " +
              std::to_string(damaged) + ".");
  if (fill && stored) FillPosition(obj, rid, wrapped ? 1 : 0);
}

bool TDBThread::ReadFileRecords(int first, int last, TRecordList& list) {
  list.clear();
  if (first > last) return true;
  list.reserve(static_cast<size_t>(last - first + 1));
  for (int a = first; a <= last; ++a) {
    ++recordsAsked_;
    auto it = recordLine_.find(a);
    if (it == recordLine_.end()) {
      ++recordsMissing_;  // nothing is made up for a record the file lacks
      continue;
    }
    list.push_back({RecordNumberText(a), FFileLines[it->second].Value});
  }
  return true;
}

bool TDBThread::StorePage(int obj, const TRecordList& page) {
  if (page.empty()) return true;
  if (!FDB->InTransaction() && !FDB->BeginTransaction()) {
    DoMessage(kStoreFailed + FDB->LastError());
    return false;
  }
  int n = 0;
  for (const TRecordLine& line : page) {
    if (!ParseRecordNumber(line.Name, n)) {
      FDB->RollbackTransaction();
      pagesPending_ = 0;
      return false;
    }
    FDB->InsertRow(obj, MakeRecordRow(FMajor, FMinor, n, line.Value), damagedRecords_.count(n) > 0);
  }
  FDB->SetLocalRID(obj, n);
  if (++pagesPending_ >= pagesPerTransaction_) return CommitPages();
  return true;
}

bool TDBThread::CommitPages() {
  if (!FDB->InTransaction()) return true;
  pagesPending_ = 0;
  if (FDB->CommitTransaction()) return true;
  DoMessage(kStoreFailed + FDB->LastError());
  return false;
}

void TDBThread::FillPosition(int obj, int rid, int wrapped) {
  FDB->FillObjectPosition(obj, rid, wrapped);
}
