/*
 * Runs the device session on its own thread. It opens the serial port, connects to the panel,
 * reads the firmware version, then idles until a command asks for a transfer to the database or to
 * a file. A transfer checks the object number and password, stores the panel's position sentence,
 * then walks the history ring through THistoryPager, whose hooks call back into ReadRecordRange
 * and StoreRecords. Every panel query goes through SendCommand, which sends one line and waits for
 * the reply; SettleLine drains leftovers of a reply that was given up. The window learns of state
 * only through the Events callbacks, and each transfer ends with Terminate, so a session makes at
 * most one transfer.
 */
#include "transfer/core/korvant_thread.h"

#include <chrono>
#include <exception>

#include "platform/clock.h"
#include "link/log_secrets.h"
#include "link/panel_refusal.h"
#include "platform/codepage.h"
#include "transfer/core/history_decode.h"
#include "transfer/core/history_file_writer.h"
#include "transfer/core/korvant_port.h"
#include "transfer/core/my_db.h"
#include "transfer/core/nmea.h"

namespace {

const char* const kStopped = "Поток работы с портом был остановлен";

// True when only spaces or tabs stand between position i and either the text's start or the
// previous CR/LF. In "OK\r\n  NOK", the position of N counts as a line start.
bool AtLineStart(std::string_view text, std::size_t i) {
  while (i > 0 && (text[i - 1] == ' ' || text[i - 1] == '\t')) --i;
  return i == 0 || text[i - 1] == '\r' || text[i - 1] == '\n';
}

// A reply that refuses the command. Kortrans keeps a reply as the panel sent
// it, since it stores the values (a password may hold these letters): it cuts
// no refusal out as Kortuner's line layer does, but takes one that begins a
// line as the refusal and ends the wait at once.
bool IsRefusal(std::string_view text) {
  // Every position is tested, since a refusal may follow an echo or other lines in the collected
  // text.
  for (std::size_t i = 0; i < text.size(); ++i)
    if (panelreply::RefusalAt(text, i) && AtLineStart(text, i)) return true;
  return false;
}

// Accepts digits only: no sign, no blanks, and empty text fails. The object number reaches it cut
// to four characters, so at most 9999.
bool Decimal(std::string_view s, int& v) {
  if (s.empty()) return false;
  long r = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    r = r * 10 + (c - '0');
    if (r > 0x7FFFFFFF) return false;
  }
  v = static_cast<int>(r);
  return true;
}

// The rules by which the replies to cmd are read: "OK" compared with case.
panelreply::TReplyRules ReplyRules(const std::string& cmd) { return {"OK", false, cmd}; }

// The value after `key` in a reply to cmd, to the end of its line and less an
// "OK" that ended the reply there; at most n characters ("" without the key).
std::string ValueAfter(std::string_view reply, std::string_view key, const std::string& cmd,
                       std::size_t n = std::string::npos) {
  std::string value;
  if (!panelreply::ReplyValue(reply, key, ReplyRules(cmd), value)) return "";
  return value.substr(0, n);
}

// Checks both record numbers and record texts; empty text is not hex, so an empty record line
// counts as missing.
bool IsHexText(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

}  // namespace

TKorvantThread::TKorvantThread(const TNewInDcb& dcb, const TMSOpt& opt,
                               const TKorvantTimings& timings)
    : dcb_(dcb), timings_(timings) {
  // The database object exists for every session, file transfers included; toDBNow_ alone decides
  // whether a transfer uses it.
  FDB = std::make_unique<TMyDB>(opt);
  // Port log lines go to the same message event as the session's own messages.
  port_ = std::make_unique<TKorvantPort>([this](const std::string& t) { DoMessage(t); });
}

TKorvantThread::~TKorvantThread() {
  // Terminate wakes the idle wait, so the join below does not sit out IdleSleepMs.
  Terminate();
  WaitFor();
}

void TKorvantThread::Start() {
  // A thread runs once per object; Start while it runs or after it finished does nothing.
  if (thread_.joinable() || finished_) return;
  thread_ = std::thread([this] { Execute(); });
}

void TKorvantThread::SetFileName(const std::string& fileName) {
  std::lock_guard<std::mutex> g(fileNameLock_);
  fileName_ = fileName;
}

void TKorvantThread::SetCommand(uint8_t code) {
  {
    // Writing under the lock IdleSleep waits on means a command set between its predicate check
    // and its wait is not lost.
    std::lock_guard<std::mutex> g(wakeLock_);
    command_ = code;
  }
  wake_.notify_all();
}

void TKorvantThread::Terminate() {
  {
    std::lock_guard<std::mutex> g(wakeLock_);
    terminated_ = true;
  }
  wake_.notify_all();
}

void TKorvantThread::WaitFor() {
  // A call from the session thread itself returns without joining, since joining itself cannot
  // succeed.
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

void TKorvantThread::ReconnectDatabase(const TMSOpt& opt) {
  try {
    // Any exception from the reconnect is dropped here; callers learn the state from
    // DatabaseConnected.
    FDB->ReconnectDatabase(opt);
  } catch (...) {
  }
}

bool TKorvantThread::DatabaseConnected() const { return FDB && FDB->Connected(); }

void TKorvantThread::IdleSleep() {
  std::unique_lock<std::mutex> g(wakeLock_);
  // Ends early on a stop or a transfer command; a wake-up for any other code waits out the full
  // IdleSleepMs.
  wake_.wait_for(g, std::chrono::milliseconds(timings_.IdleSleepMs),
                 [this] {
                   const uint8_t c = command_.load();
                   return terminated_.load() || c == kToDatabase || c == kToFile;
                 });
}

// ---- session

void TKorvantThread::Execute() {
  // An exception from the session becomes a message. The clean-up below runs in every case, so the
  // port is closed and the window gets its disconnected state.
  try {
    Session();
  } catch (const std::exception& e) {
    DoMessage(e.what());
  } catch (...) {
  }
  try {
    port_->ClosePort();
  } catch (...) {
  }
  Terminate();
  // Resets the window's port and version texts and re-enables the menus; finished_ is set last,
  // after which Start refuses a restart.
  DoPort("Com-порт:");
  DoVersion("Версия прошивки");
  DoMenus(true);
  DoConnected(false);
  finished_ = true;
}

void TKorvantThread::Session() {
  command_ = kIdle;
  DoMenus(false);
  if (!OpenLink()) {
    DoMessage("Не удалось открыть com-порт!");
    return;
  }
  // The window is told of the connection only after both the cable connect and the version read
  // succeed.
  if (CableConnect() && !Terminated()) {
    DoPort(dcb_.PortName);
    DoVersion(FVersion);
    DoMenus(true);
    DoConnected(true);
    while (!Terminated()) {
      switch (command_.load()) {
        case kIdle:
          IdleSleep();
          break;
        case kToDatabase:
          if (FDB->Connected()) {
            DoMenus(false);
            Transfer();
          } else {
            DoMessage("Не удалось подключиться к БД. Измените настройки подключения!");
          }
          // After a refused database transfer the command is cleared, so the message shows once
          // per request.
          command_ = kIdle;
          break;
        case kToFile:
          DoMenus(false);
          Transfer();
          command_ = kIdle;
          break;
        // An unknown code stays in place and is waited out by IdleSleep on every pass until
        // another command replaces it.
        default:
          break;
      }
      IdleSleep();
    }
  }
  DoMenus(false);
  // The disconnect command is sent even after a stop, since its SendCommand ignores the stop flag.
  CableDisconnect();
}

bool TKorvantThread::OpenLink() {
  if (!port_->OpenPort(dcb_.PortName, dcb_.BaudRate, dcb_.ByteSize, dcb_.StopBits, dcb_.Parity,
                       timings_.RtsPulseMs)) {
    DoMessage(port_->PortError());
    port_->ClosePort();
    return false;
  }
  // A stop that came while the port was being set up closes it again; PortError is shown only when
  // StartReceiver set it.
  if (Terminated() || !port_->StartReceiver()) {
    if (!port_->PortError().empty()) DoMessage(port_->PortError());
    port_->ClosePort();
    return false;
  }
  return !Terminated();
}

void TKorvantThread::Transfer() {
  // The target and file name are copied once, so a change from the window during the transfer
  // cannot mix two targets.
  toDBNow_ = toDB_;
  {
    std::lock_guard<std::mutex> g(fileNameLock_);
    fileNow_ = fileName_;
  }
  // Records are decoded by the firmware's layout; one we do not know would fill
  // the table with misread rows, so the ring is not touched.
  if (toDBNow_ && !KnownFirmware(FMajor)) {
    DoMessage("Ошибка! Версия прошивки " + FVersion +
              " не поддерживается: история в БД не записана.");
    Terminate();
    return;
  }
  int obj = 0;
  // Each step runs only if the one before succeeded; the Terminate after it also ends the session
  // loop.
  if (CheckObject(obj) && !Terminated() && ReadPosition(obj)) ReadHistory(obj);
  Terminate();
}

// ---- exchange

void TKorvantThread::SendLine(const std::string& cmd) {
  DoMessage("<<<< " + cmd);
  // The command is logged in UTF-8 but sent in code page 1251 with CR LF.
  port_->WritePort(Utf8ToCp1251(cmd) + "\r\n");
}

// The reply ends by the rules of link/panel_reply.h ("OK" compared with case);
// a panel's refusal, a line that begins with "NOK", ends it as failed.
bool TKorvantThread::WaitReply(const std::string& cmd, const std::string& expected, uint16_t polls,
                               bool ignoreStop) {
  // The expected end and the echo are converted to code page 1251 because they are matched against
  // the raw bytes as they arrive.
  const std::string want = Utf8ToCp1251(expected);
  const std::string echo = Utf8ToCp1251(cmd);
  const panelreply::TReplyRules rules{want, false, echo};
  std::string collected;
  bool found = false;
  // replyOpen_ stays true unless the reply ends as found, telling the next SendCommand that parts
  // of this reply may still arrive.
  replyOpen_ = true;
  // Records the end time on every return, stop and time-out included; SettleLine counts its quiet
  // gap from it.
  struct TMarkEnd {
    uint64_t& at;
    ~TMarkEnd() { at = MonotonicMs(); }
  } markEnd{waitEndMs_};
  // The total wait is polls times PollMs; for example, 20 polls of 100 ms give a 2 s deadline.
  const uint64_t deadline = MonotonicMs() + static_cast<uint64_t>(polls) * timings_.PollMs;
  for (;;) {
    if (Terminated() && !ignoreStop) {
      DoMessage(kStopped);
      return false;
    }
    const std::string part = port_->TakeData();
    const uint64_t now = MonotonicMs();
    if (!part.empty()) {
      collected += part;
      lastByteMs_ = now;
    }
    // A refusal breaks with found false and replyOpen_ still true, so its rest is drained before
    // the next send.
    if (IsRefusal(collected)) break;
    const panelreply::TReplyEnd end = panelreply::ReplyEnd(collected, rules);
    const bool pending = end == panelreply::TReplyEnd::kIfQuiet;
    const uint64_t quietUntil = lastByteMs_ + static_cast<uint64_t>(timings_.QuietGapMs);
    // kIfQuiet means the text could be complete but more may follow. It counts as the end once
    // QuietGapMs passes with no new byte, or once the line is lost.
    if (end == panelreply::TReplyEnd::kComplete || (pending && (now >= quietUntil || port_->LineLost()))) {
      found = true;
      replyOpen_ = false;
      break;
    }
    // A terminator that came in time may show its end a little after the time-out.
    const uint64_t limit = pending ? std::max(deadline, quietUntil) : deadline;
    if (now >= limit || port_->LineLost()) break;
    // Waits for bytes in steps of at most PollMs, and, while an end is pending, no later than the
    // quiet point.
    uint64_t wait = std::min<uint64_t>(limit - now, static_cast<uint64_t>(timings_.PollMs));
    if (pending) wait = std::min(wait, quietUntil - now);
    port_->WaitData(static_cast<int>(wait));
  }
  // The raw 1251 reply is kept for the parsers even when the wait failed.
  FLastReply = collected;
  // The identification password never shows: up to 8 characters after
  // "servpswd>" become stars, in every reply, since a late answer may arrive
  // while another command waits.
  DoMessage(">>>> " + Cp1251ToUtf8(HideValuesAfter(collected, "servpswd>", {}, 8)));
  return found;
}

// What is left of a reply that was given up, or a late one, may still be on its
// way: it is let in and dropped until the line has been quiet for a while since
// that wait ended.
void TKorvantThread::SettleLine() {
  // Draining gives up after eight quiet gaps at most, for example 800 ms for a 100 ms gap, even if
  // bytes keep coming.
  const uint64_t giveUp = MonotonicMs() + 8ull * static_cast<uint64_t>(timings_.QuietGapMs);
  for (;;) {
    if (!port_->TakeData().empty()) lastByteMs_ = MonotonicMs();
    const uint64_t now = MonotonicMs();
    // The gap counts from the later of the last byte and the end of the failed wait, so a line
    // silent since then settles one gap after that wait.
    const uint64_t quietUntil =
        std::max(lastByteMs_, waitEndMs_) + static_cast<uint64_t>(timings_.QuietGapMs);
    if (now >= quietUntil || now >= giveUp || port_->LineLost()) break;
    port_->WaitData(static_cast<int>(std::min(quietUntil, giveUp) - now));
  }
  replyOpen_ = false;
}

bool TKorvantThread::SendCommand(const std::string& cmd, const std::string& expected,
                                 uint16_t polls, uint16_t tries, bool ignoreStop) {
  port_->StartCollect();
  bool ok = false;
  // Each try drains leftovers and resends; the first answered try ends the loop.
  for (uint16_t i = 0; i < tries && !ok; ++i) {
    // During a stop, leftovers are drained only for a command that ignores the stop, such as the
    // disconnect.
    if (replyOpen_ && (ignoreStop || !Terminated())) SettleLine();
    port_->TakeData();  // what is left of an earlier reply is no part of this one
    SendLine(cmd);
    ok = WaitReply(cmd, expected, polls, ignoreStop);
    if (Terminated() && !ignoreStop) {
      DoMessage(kStopped);
      return false;
    }
  }
  port_->StopCollect();
  return ok;
}

// ---- dialogue

bool TKorvantThread::CableConnect() {
  // The cable connect must succeed before the version query, and a failed version read fails the
  // connect as well.
  if (!Terminated() &&
      !SendCommand("CABLE CONNECT", "OK", timings_.CablePolls, timings_.Tries, false))
    return false;
  return ReadVersion();
}

void TKorvantThread::CableDisconnect() {
  SendCommand("CABLE DISCONNECT", "OK", timings_.CablePolls, timings_.Tries, true);
  port_->ClosePort();
}

bool TKorvantThread::ReadVersion() {
  if (!SendCommand("+v", "OK", timings_.VersionPolls, timings_.Tries, false)) return false;
  // The version is the ten bytes after the key plus one character, or from byte 3 when the key is
  // missing. With REV at byte 5, it takes bytes 9..18.
  std::size_t p = FLastReply.find("REV");
  std::size_t from = p == std::string::npos ? 3 : p + 4;
  std::string version = from < FLastReply.size() ? FLastReply.substr(from, 10) : "";
  FVersion = Cp1251ToUtf8(version);
  DoMessage("Версия: " + FVersion);
  int major, minor;
  // An unparsable version fails the connect, so no transfer starts without FMajor and FMinor.
  if (!ParseFirmwareVersion(version, major, minor)) return false;
  FMajor = major;
  FMinor = minor;
  // FHeader gathers the lines that head a history file, in order: version, object and password,
  // position, and the ring pointer.
  FHeader.push_back("VER>" + FVersion);
  return true;
}

bool TKorvantThread::ReadObjectAndPassword(int& obj, std::string& password) {
  if (!SendCommand("+object", "OK", timings_.QueryPolls, timings_.Tries, false)) {
    DoMessage("Ошибка! Нет ответа на запрос номера объекта.");
    return false;
  }
  // The object number is the first four characters after object> and must be all digits.
  if (!Decimal(ValueAfter(FLastReply, "object>", "+object", 4), obj)) {
    DoMessage("Ошибка! Некорректный номер объекта.");
    return false;
  }
  if (!SendCommand("+servpswd", "OK", timings_.QueryPolls, timings_.Tries, false)) {
    DoMessage("Ошибка! Нет ответа на запрос пароля.");
    return false;
  }
  // Takes up to eight characters after servpswd>; a missing key gives an empty password, not an
  // error.
  password = Cp1251ToUtf8(ValueAfter(FLastReply, "servpswd>", "+servpswd", 8));
  return true;
}

bool TKorvantThread::CheckObject(int& obj) {
  std::string password;
  if (!ReadObjectAndPassword(obj, password)) return false;
  DoObject(obj);
  // For the database the panel's object and password must match the stored object; for a file they
  // go into the header instead.
  if (toDBNow_) {
    if (FDB->CheckObjectPassword(obj, password)) return true;
    DoMessage(PasswordCheckFailure(*FDB));
    return false;
  }
  FHeader.push_back("ID>" + std::to_string(obj));
  FHeader.push_back("PSWD>" + password);
  return true;
}

bool TKorvantThread::ReadPosition(int obj) {
  if (!SendCommand("+PGPS", "OK", timings_.QueryPolls, timings_.Tries, false)) {
    DoMessage("Ошибка! Нет ответа на запрос PGPS.");
    return false;
  }
  // The sentence after "PGPS>"; a reply without it gives its whole text.
  std::string_view body;
  std::string text;
  // When the reply has no PGPS> key, its trimmed body is taken as the sentence.
  if (!panelreply::ReplyValue(FLastReply, "PGPS>", ReplyRules("+PGPS"), text) &&
      panelreply::ReplyBody(FLastReply, ReplyRules("+PGPS"), body))
    text = std::string(panelreply::TrimBlanks(body));
  const std::string sentence = Cp1251ToUtf8(text);
  // The database gets the parsed fix; the file gets the raw sentence line.
  if (toDBNow_)
    FDB->UpdateObjectFix(obj, TNMEA::FromText(sentence));
  else
    FHeader.push_back("PGPS>" + sentence);
  return true;
}

bool TKorvantThread::ReadPoint(int& rid) {
  if (!SendCommand("+point", "OK", timings_.QueryPolls, timings_.Tries, false)) {
    DoMessage("Ошибка! Нет ответа на запрос RID.");
    return false;
  }
  const std::string value = ValueAfter(FLastReply, "point>", "+point", 4);
  int n;
  // IsHexText comes first, so the value is all hex digits before parsing; a pointer above
  // kMaxRecordIndex is refused.
  if (!IsHexText(value) || !ParseRecordNumber(value, n) || n > kMaxRecordIndex) {
    DoMessage("Ошибка! Некорректный ответ на запрос RID.");
    return false;
  }
  rid = n;
  return true;
}

// One page from the panel. A reply that lacks any record asked for is asked
// again within the tries; lines that are not record lines (an echo, noise) are
// passed over, and a record whose text is not hex counts as missing.
bool TKorvantThread::ReadRecordRange(int first, int last, TRecordList& list) {
  const std::string cmd = "+read" + RecordNumberText(first) + RecordNumberText(last);
  const int want = last - first + 1;
  // Each attempt sends the command once (a tries value of 1), so this loop holds the only retries;
  // a failed send retries unless a stop came.
  for (uint16_t attempt = 0; attempt < timings_.Tries; ++attempt) {
    list.clear();
    if (!SendCommand(cmd, "OK", timings_.ReadPolls, 1, false)) {
      if (Terminated()) return false;
      continue;
    }
    std::string_view reply;
    panelreply::ReplyBody(FLastReply, ReplyRules(cmd), reply);
    const std::string_view body = panelreply::TrimBlanks(reply);
    // Lines are slotted by record number, so the panel may send them in any order; a repeated
    // number keeps its first line.
    std::vector<std::string> byNumber(static_cast<std::size_t>(want));
    std::vector<bool> got(static_cast<std::size_t>(want), false);
    std::size_t at = 0;
    // at runs up to body.size() inclusive, so text after the last line break is read as a line; an
    // empty body gives one empty line, which matches no record.
    while (at <= body.size()) {
      std::size_t end = body.find_first_of("\r\n", at);
      if (end == std::string::npos) end = body.size();
      std::string_view line(body.data() + at, end - at);
      std::size_t gt = line.find('>');
      int n;
      if (gt != std::string_view::npos && IsHexText(line.substr(0, gt)) &&
          ParseRecordNumber(line.substr(0, gt), n) && n >= first && n <= last &&
          IsHexText(line.substr(gt + 1)) && !got[n - first]) {
        byNumber[n - first] = std::string(line.substr(gt + 1));
        got[n - first] = true;
      }
      // The empty line between CR and LF is passed over as no record.
      at = end + 1;
    }
    int missing = 0;
    for (bool g : got) missing += g ? 0 : 1;
    // Only a complete page is returned, in record order from first to last; a partial page is
    // asked for again.
    if (missing == 0) {
      for (int i = 0; i < want; ++i) list.push_back({RecordNumberText(first + i), byNumber[i]});
      return true;
    }
    DoMessage("Ошибка! В ответе нет " + std::to_string(missing) + " из " + std::to_string(want) +
              " запрошенных записей.");
  }
  // After all tries fail, the list is left empty.
  list.clear();
  DoMessage("Ошибка! Панель не прислала записи " + RecordNumberText(first) + ".." +
            RecordNumberText(last) + ".");
  return false;
}

// ---- history

void TKorvantThread::FillPosition(int obj, int rid, bool wrapped) {
  // File transfers have no position to fill.
  if (toDBNow_) FDB->FillObjectPosition(obj, rid, wrapped ? 1 : 0);
}

void TKorvantThread::ReadHistory(int obj) {
  int rid = 0;
  if (!ReadPoint(rid) || Terminated()) return;
  // For a file, the header ending with the ring pointer is written before any record, so a failed
  // create stops before the ring is read.
  if (!toDBNow_) {
    FHeader.push_back("RID>" + std::to_string(rid));
    if (!SaveListToFile(FHeader, fileNow_)) {
      DoMessage("Ошибка! Не удалось создать файл истории " + fileNow_);
      return;
    }
  }
  THistoryPager::THooks hooks;
  hooks.ReadSource = [this](int first, int last, TRecordList& list) {
    return ReadRecordRange(first, last, list);
  };
  hooks.StorePage = [this, obj](const TRecordList& page) { return StoreRecords(obj, page); };
  // SetRemoteRID is hooked only for the database; file transfers leave it empty.
  if (toDBNow_) hooks.SetRemoteRID = [this, obj](int r) { return FDB->SetRemoteRID(obj, r); };
  hooks.StopRequested = [this] { return Terminated(); };
  hooks.OnMessage = [this](const std::string& t) { DoMessage(t); };
  hooks.OnProgressMax = [this](int n) { DoProgressMax(n); };
  hooks.OnProgressStep = [this](int n) { DoProgressStep(n); };
  pager_ = std::make_unique<THistoryPager>(std::move(hooks));

  TRecordList list;
  // The ring's last slot tells the wrap: any text there other than the empty record's marks the
  // ring as wrapped.
  if (!pager_->GetRecords(kMaxRecordIndex, 1, list) || list.empty()) {
    DoMessage("Ошибка! Не могу прочитать историю.");
    // When that slot cannot be read, the position is still filled, as not wrapped.
    FillPosition(obj, rid, false);
    return;
  }
  const bool wrapped = list.front().Value != EmptyRecordText();
  const bool fill = pager_->ReadRing(rid, wrapped);
  if (toDBNow_ && FDB->RecordsStoredAlready() > 0)
    DoMessage(TMyDB::StoredAlreadyText(FDB->RecordsStoredAlready()));
  // The pager returns false only for a stop between the two parts of a wrapped ring; the position
  // is then left as it was.
  if (fill) FillPosition(obj, rid, wrapped);
}

// One page into the file, or into the database in one transaction together
// with Local_RID, so Local_RID never passes a record missing from the table.
bool TKorvantThread::StoreRecords(int obj, const TRecordList& page) {
  if (!toDBNow_) {
    // Pages are appended to the file ReadHistory created with the header.
    if (AppendPairsToFile(page, fileNow_)) return true;
    DoMessage("Ошибка! Не удалось записать историю в файл " + fileNow_);
    return false;
  }
  // An empty page opens no transaction.
  if (page.empty()) return true;
  if (!FDB->BeginTransaction()) {
    DoMessage("Ошибка! Не удалось записать историю в БД: " + FDB->LastError());
    return false;
  }
  try {
    int n = 0;
    for (const TRecordLine& line : page) {
      // n ends as the page's last record number, which becomes Local_RID.
      if (!ParseRecordNumber(line.Name, n)) {
        FDB->RollbackTransaction();
        DoMessage("Ошибка! Некорректный номер записи: " + line.Name);
        return false;
      }
      if (!FDB->InsertRow(obj, MakeRecordRow(FMajor, FMinor, n, line.Value))) {
        FDB->RollbackTransaction();
        DoMessage("Ошибка! Не удалось записать запись " + RecordNumberText(n) +
                  " в БД: " + FDB->LastError());
        return false;
      }
    }
    // Reached only when every row of the page went in.
    FDB->SetLocalRID(obj, n);
    if (!FDB->CommitTransaction()) {
      DoMessage("Ошибка! Не удалось записать записи " + page.front().Name + ".." +
                page.back().Name + " в БД: " + FDB->LastError());
      return false;
    }
  } catch (const std::exception& e) {
    // A throw may come outside an open transaction, so rollback runs only when one is open.
    if (FDB->InTransaction()) FDB->RollbackTransaction();
    DoMessage(std::string("Ошибка! Не удалось записать историю в БД: ") + e.what());
    return false;
  }
  return true;
}

// ---- events

void TKorvantThread::DoMessage(const std::string& text) {
  // Each Do method calls its event only when a handler is set, on the calling thread, which for
  // the session is its own thread, not the window's.
  if (Events.OnMessage) Events.OnMessage(text);
}
void TKorvantThread::DoVersion(const std::string& text) {
  if (Events.OnVersion) Events.OnVersion(text);
}
void TKorvantThread::DoPort(const std::string& text) {
  if (Events.OnPort) Events.OnPort(text);
}
void TKorvantThread::DoConnected(bool b) {
  if (Events.OnConnected) Events.OnConnected(b);
}
void TKorvantThread::DoMenus(bool b) {
  if (Events.OnMenus) Events.OnMenus(b);
}
void TKorvantThread::DoObject(int n) {
  if (Events.OnObject) Events.OnObject(n);
}
void TKorvantThread::DoProgressMax(int n) {
  if (Events.OnProgressMax) Events.OnProgressMax(n);
}
void TKorvantThread::DoProgressStep(int n) {
  if (Events.OnProgressStep) Events.OnProgressStep(n);
}
