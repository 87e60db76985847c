// The virtual panel's thread: reads the line, splits it into command lines (and
// binary receiver packets), answers as the panel, its boot loader, its GPS
// receiver or the GSM modem in front of it would, with scripted faults and an
// optionally emulated line speed.
#include "virtual_panel.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "platform/codepage.h"
#include "pty_pair.h"

using Clock = std::chrono::steady_clock;

namespace {

// How Setting treats a word: read-only words answer ERROR to a write, write-only words answer
// ERROR to a read, and read-write words take both.
enum class Access { kReadWrite, kReadOnly, kWriteOnly };

// One vocabulary entry. Setting picks the longest entry whose word begins the command, and the
// constructor copies its initial value into the value map.
struct WordSpec {
  const char* word;
  Access access;
  int indexCount;  // > 0: the word takes one index digit 0..indexCount-1
  // Factory value. For an indexed word it is stored once per index, under the word followed by the
  // index digit.
  const char* initial;
};

// The panel's settings vocabulary with factory values, each in the form the
// configuration program decodes (the mode 5, 6 and 7 texts, the blocking and
// analog sensor codes included). Words handled by their own code (v, point,
// read, erase, MFLAG, mflag, PGPS, keysafe, rtvregim with a code, masterkey,
// BL) are not here.
const WordSpec kWords[] = {
    {"imei", Access::kReadOnly, 0, "356938035643809"},
    {"typepan", Access::kReadOnly, 0, "3A"},
    {"rtvfunc", Access::kReadOnly, 0, "00"},
    {"object", Access::kReadWrite, 0, "0050"},
    {"latit", Access::kReadWrite, 0, "00E6"},
    {"longit", Access::kReadWrite, 0, "012C"},
    {"timefix", Access::kReadWrite, 0, "0A"},
    {"turn", Access::kReadWrite, 0, "00"},
    {"qsafe", Access::kReadWrite, 0, "FF"},
    {"safemodoff", Access::kReadWrite, 0, "FF"},
    {"timegps", Access::kReadWrite, 0, "3C"},
    {"safemodon", Access::kReadWrite, 0, "FF"},
    {"usupp", Access::kReadWrite, 0, "FF"},
    {"glonena", Access::kReadWrite, 0, "FF"},
    {"doublgps", Access::kReadWrite, 0, "FF"},
    {"tunfix", Access::kReadWrite, 0, "28"},
    {"tsource", Access::kReadWrite, 0, "FF"},
    {"gltune", Access::kWriteOnly, 0, "00"},
    {"gprsena", Access::kReadWrite, 0, "00"},
    {"cashback", Access::kReadWrite, 0, "FF"},
    {"gphone", Access::kReadWrite, 0, "*99#"},
    {"gphon1", Access::kReadWrite, 0, "*99#"},
    {"GAPN", Access::kReadWrite, 0, "internet"},
    {"GAP1", Access::kReadWrite, 0, "internet"},
    {"gprsname", Access::kReadWrite, 0, "gdata"},
    {"gprsnam1", Access::kReadWrite, 0, "gdata"},
    {"gprspswd", Access::kReadWrite, 0, "gdata"},
    {"gprspsw1", Access::kReadWrite, 0, "gdata"},
    {"IPadr", Access::kReadWrite, 0, "10.0.0.1"},
    {"IPad1", Access::kReadWrite, 0, "10.0.0.2"},
    {"IPport", Access::kReadWrite, 0, "3055"},
    {"IPpor1", Access::kReadWrite, 0, "3056"},
    {"servpswd", Access::kReadWrite, 0, "12345678"},
    {"timegpres", Access::kReadWrite, 0, "1E"},
    {"maindns0", Access::kReadWrite, 0, "10.0.0.53"},
    {"maindns1", Access::kReadWrite, 0, "10.0.0.53"},
    {"altdns0", Access::kReadWrite, 0, "10.0.1.53"},
    {"altdns1", Access::kReadWrite, 0, "10.0.1.53"},
    {"zact", Access::kReadWrite, 0, "7F"},
    {"zren", Access::kReadWrite, 0, "00"},
    {"flagact", Access::kReadWrite, 0, "00"},
    {"flagren", Access::kReadWrite, 0, "0001"},
    {"alphon", Access::kReadWrite, 2, ""},
    {"allogic", Access::kReadWrite, 0, "3F"},
    {"OUTS", Access::kReadWrite, 0, "00"},
    {"reg6set", Access::kReadWrite, 0, "00FFFFFFFF00"},
    {"reg7set", Access::kReadWrite, 0, "030A02"},
    {"feedtime", Access::kReadWrite, 0, "0A"},
    {"feedpause", Access::kReadWrite, 0, "05"},
    {"ident4time", Access::kReadWrite, 0, "05"},
    {"init5regim", Access::kReadWrite, 0, "1EFF"},
    {"bsettings", Access::kReadWrite, 0, "FF"},
    {"sensflow", Access::kReadWrite, 0, "FF"},
    {"freqsens", Access::kReadWrite, 0, "FF"},
    {"algfuel", Access::kReadWrite, 0, "00"},
    {"disound", Access::kReadWrite, 0, "00"},
    {"rtvflag", Access::kReadWrite, 0, "FF"},
    {"rtvregim", Access::kReadOnly, 0, "00"},
    {"enaing", Access::kReadWrite, 0, "00"},
    {"ing", Access::kReadWrite, 10, ""},
    {"disp", Access::kReadWrite, 0, "FF"},
    {"touchon", Access::kReadWrite, 0, "FF"},
    {"idtm", Access::kReadWrite, 0, "FF"},
    {"keyread", Access::kReadOnly, 5, "FFFFFFFFFFFFFFFF"},
    {"nspoint", Access::kReadWrite, 0, "0000"},
};

// Upper-case, zero-padded to at least `digits` places. A wider value is not cut, so Hex(0x1F, 1)
// gives "1F". Sixteen bytes hold any 32-bit value.
std::string Hex(uint32_t value, int digits) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%0*X", digits, value);
  return buf;
}

// Takes 1 to 8 hex digits in either case. Empty text, longer text or any other character returns
// false and leaves `out` untouched.
bool ParseHex(std::string_view s, uint32_t& out) {
  if (s.empty() || s.size() > 8) return false;
  uint32_t v = 0;
  for (char c : s) {
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else return false;
    // At most eight digits are taken, so the value cannot overflow 32 bits.
    v = v * 16 + static_cast<uint32_t>(d);
  }
  out = v;
  return true;
}

// Upper-case hex digits only, as the panel's indexes and sums are written.
bool ParseUpperHex(std::string_view s, uint32_t& out) {
  // "00FF" parses to 255, but "00ff" is refused before ParseHex sees it.
  for (char c : s)
    if (c >= 'a' && c <= 'f') return false;
  return ParseHex(s, out);
}

// An empty prefix matches every text, so a fault whose match is empty fires on every line.
bool StartsWith(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}

// Works byte by byte. The unsigned char cast keeps CP1251 bytes above 0x7F valid arguments for
// toupper.
std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Family code as the configuration program derives it from the version text;
// -1 when the text does not carry the numbers.
int FamilyOfVersion(const std::string& text) {
  // The major number is the three characters after the first dot, and the minor number is the last
  // three characters of the text.
  size_t dot = text.find('.');
  // Needs three characters after the dot for the major number and three characters in all for the
  // minor number.
  if (dot == std::string::npos || dot + 4 > text.size() || text.size() < 3) return -1;
  auto number = [](std::string_view s) {
    int v = 0;
    for (char c : s) {
      // Any non-digit makes the part invalid: "REV 07.5a2.146" gives -1.
      if (c < '0' || c > '9') return -1;
      v = v * 10 + (c - '0');
    }
    return v;
  };
  int major = number(std::string_view(text).substr(dot + 1, 3));
  int minor = number(std::string_view(text).substr(text.size() - 3));
  if (major < 0 || minor < 0) return -1;
  // From major 501 on, only 501 or 502 results. For example, "REV 07.502.146" has major 502 and
  // minor 146, which is at least 6, so it gives 502, the default family. "REV 07.502.005" gives
  // 501.
  if (major >= 501) return (major > 502 || (major == 502 && minor >= 6)) ? 502 : 501;
  // Below major 501 the minor number alone picks the family from these bands. "REV 07.100.118"
  // falls in 103..127 and gives 118, and minor 47 gives 46.
  if (minor <= 46) return 0;
  if (minor <= 102) return 46;
  if (minor <= 117) return 103;
  if (minor <= 127) return 118;
  if (minor <= 129) return 128;
  if (minor <= 204) return 130;
  return 205;
}

// The top byte is cast before shifting, so bit 31 is set on an unsigned value and not in a signed
// int.
uint32_t LoadLe32(const uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
// Used for the fields of a receiver write packet, while replies store their fields little-endian.
uint32_t LoadBe32(const uint8_t* p) {
  return (static_cast<uint32_t>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}
// Stores the low byte first, the reverse of LoadBe32 and the match of LoadLe32.
void StoreLe32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
// XOR of the packet's 32-bit little-endian words, the last (checksum) word left out.
uint32_t PacketXor(const uint8_t* p, size_t size) {
  // Stops one word short of the end. For 16 bytes it folds the words at offsets 0, 4 and 8 and
  // leaves out the checksum at 12.
  uint32_t x = 0;
  for (size_t i = 0; i + 4 < size; i += 4) x ^= LoadLe32(p + i);
  return x;
}

// The receiver's settings request is always these 16 bytes.
const uint8_t kSettingsRequest[16] = {0x50, 0x53, 0x47, 0x47, 0x00, 0x83, 0x00, 0x01,
                                      0x00, 0x00, 0x00, 0x53, 0x50, 0xD0, 0x47, 0x15};

// Default +PGPS answer. Its third field carries the status that SetPgpsValid rewrites.
const char* kValidRmc = "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A";

}  // namespace

// ---------------------------------------------------------------- factories

VirtualPanel::Fault VirtualPanel::Fault::NoReply(std::string match, int count) {
  // Base factory. Every other factory starts from it so that match and count are set in one place,
  // then changes the kind and its own argument.
  Fault f;
  f.match = std::move(match);
  f.kind = FaultKind::kNoReply;
  f.count = count;
  return f;
}
VirtualPanel::Fault VirtualPanel::Fault::Delay(std::string match, int ms, int count) {
  // The command still runs and answers normally. Apply adds `ms` to the wait before its reply.
  Fault f = NoReply(std::move(match), count);
  f.kind = FaultKind::kDelay;
  f.ms = ms;
  return f;
}
VirtualPanel::Fault VirtualPanel::Fault::Error(std::string match, int count) {
  Fault f = NoReply(std::move(match), count);
  f.kind = FaultKind::kError;
  return f;
}
VirtualPanel::Fault VirtualPanel::Fault::Nok(std::string match, int count) {
  Fault f = NoReply(std::move(match), count);
  f.kind = FaultKind::kNok;
  return f;
}
// The command is not run. `word` takes the place of the acceptance word, or is sent as a modem
// result in modem command mode.
VirtualPanel::Fault VirtualPanel::Fault::FatalWord(std::string match, std::string word, int count) {
  Fault f = NoReply(std::move(match), count);
  f.kind = FaultKind::kFatalWord;
  f.text = std::move(word);
  return f;
}
// The command runs, then the text after '>' on the first body line is replaced by `value`.
VirtualPanel::Fault VirtualPanel::Fault::BadValue(std::string match, std::string value, int count) {
  Fault f = NoReply(std::move(match), count);
  f.kind = FaultKind::kBadValue;
  f.text = std::move(value);
  return f;
}
// Always matches "+read". Apply drops `lines` lines, at least one, from the end of the read's
// body.
VirtualPanel::Fault VirtualPanel::Fault::MissingLines(int lines, int count) {
  Fault f = NoReply("+read", count);
  f.kind = FaultKind::kMissingLines;
  f.arg = lines;
  return f;
}
// Always matches "+read". Apply appends `lines` further records, continuing from the index after
// the last one read.
VirtualPanel::Fault VirtualPanel::Fault::ExtraLines(int lines, int count) {
  Fault f = NoReply("+read", count);
  f.kind = FaultKind::kExtraLines;
  f.arg = lines;
  return f;
}
// `line` selects the body line, clamped into the body, whose last two hex characters are changed.
// A binary packet reply has its last byte changed instead.
VirtualPanel::Fault VirtualPanel::Fault::BadChecksum(std::string match, int line, int count) {
  Fault f = NoReply(std::move(match), count);
  f.kind = FaultKind::kBadChecksum;
  f.arg = line;
  return f;
}
// `bytes` are inserted into the serialized reply at offset `at`. A negative offset puts them in
// the middle, and an offset past the end appends them.
VirtualPanel::Fault VirtualPanel::Fault::Garbage(std::string match, std::string bytes, int at,
                                                 int count) {
  Fault f = NoReply(std::move(match), count);
  f.kind = FaultKind::kGarbage;
  f.text = std::move(bytes);
  f.arg = at;
  return f;
}
// Fires once. Only `bytes` bytes of the reply are written (half if negative), then the line is
// closed.
VirtualPanel::Fault VirtualPanel::Fault::CloseMidReply(std::string match, int bytes) {
  Fault f = NoReply(std::move(match), 1);
  f.kind = FaultKind::kCloseMidReply;
  f.arg = bytes;
  return f;
}
// The command is not run. `reply` goes out byte for byte with no layout, echo or line ends.
VirtualPanel::Fault VirtualPanel::Fault::Replace(std::string match, std::string reply, int count) {
  Fault f = NoReply(std::move(match), count);
  f.kind = FaultKind::kReplace;
  f.text = std::move(reply);
  return f;
}

// The reply is written up to and including the first occurrence of `after`, then it pauses for
// `ms` before the rest goes out.
VirtualPanel::Fault VirtualPanel::Fault::PauseInReply(std::string match, std::string after, int ms,
                                                      int count) {
  Fault f = NoReply(std::move(match), count);
  f.kind = FaultKind::kPauseInReply;
  f.text = std::move(after);
  f.ms = ms;
  return f;
}

// ---------------------------------------------------------------- state

struct VirtualPanel::State {
  // Guards every field the test thread reads or writes. The parser fields below are touched only
  // by the panel thread.
  mutable std::mutex m;
  // Notified after each recorded line and once `running` goes false. WaitForLine and CloseLine
  // wait on it.
  mutable std::condition_variable lineArrived;
  // Read without the lock by SleepUntil, WriteAll and the pacing loop, so a stop is seen while a
  // paced reply is being sent.
  std::atomic<bool> stop{false};
  std::atomic<bool> running{false};
  // Origin for ReceivedLine::ms. Start resets it.
  Clock::time_point start = Clock::now();

  // identification and settings (CP1251)
  std::string version = "REV 07.502.146";
  std::string bootVersion = "BootLdr 01.02";
  // Empty keeps the current version after a successful +EE.
  std::string versionAfterUpdate;
  // Keyed by word. Indexed words use the word plus one hex digit, such as "ing3". Values are held
  // as CP1251 bytes.
  std::map<std::string, std::string> values;
  // Each command that changed a value, in arrival order, without its leading '+'.
  std::vector<std::string> writes;
  // Compared with the first four characters after "+masterkey".
  std::string masterKey = "0000";
  ReplyLayout layout;

  // history
  uint16_t family = 502;
  // RingSize encoded record texts. A slot still equal to EmptyRecord has never been written.
  std::vector<std::string> ring;
  // Slot the next record goes into. It wraps modulo RingSize.
  int pointer = 0;

  // boot loader
  bool boot = false;
  std::map<int, std::vector<uint8_t>> blocks;  // by block number (16-byte row)
  // XOR of each stored block's data, folded by End into the expected sums.
  std::map<int, uint8_t> blockXor;
  int erases = 0;
  bool updateCompleted = false;
  // Blocks still to be acknowledged before the boot loader goes silent. -1 turns this off.
  int stopAfter = -1;
  // Blocks still to be acknowledged before the next one is stored but left unanswered. -1 turns
  // this off.
  int cutAfter = -1;
  // While set, the boot loader answers nothing. +BE does not clear it; calling
  // SetBootStopAfterBlocks with a positive count or SetBootCutAfterBlocks does.
  bool bootSilent = false;
  std::map<int, int> blockStores;  // block number -> times stored since the erase
  // 16-byte rows of data written again to a block number already stored since the last erase.
  int rowsStoredAgain = 0;

  // GPS
  bool gpsAccess = false;
  GpsReceiverSettings receiver;
  // Count of accepted receiver write packets.
  int receiverWrites = 0;
  std::string pgps = kValidRmc;

  // modem
  bool modemMode = false;
  bool carrier = false;  // a call is up
  bool online = false;   // data mode: the panel answers
  Registration registration = Registration::kHome;
  // The number of AT+CREG? queries still to answer with status 2 before the configured
  // registration shows.
  int unregisteredQueries = 0;
  std::string dialResult = "CONNECT 9600";
  int dialDelayMs = 0;
  bool modemEcho = true;
  // Whatever followed "ATD" in the line, with its case kept.
  std::string dialled;
  bool silentAfterDial = false;
  bool silent = false;  // the modem has dialled and answers nothing any more

  // cable
  bool readiness = false;
  // When the next readiness text is due. Start and SetReadinessText set it.
  Clock::time_point nextReadiness;
  int readinessDelayMs = 0;
  int readinessRepeatMs = 0;
  bool cableSession = false;
  // Set by the first recorded line. From then on no readiness text is sent.
  bool anyLine = false;

  std::vector<Fault> faults;
  Pacing pacing;

  // recorder
  std::vector<ReceivedLine> received;
  // Every byte read from the line, before it is split into lines.
  std::string receivedBytes;
  // Bytes handed to the writer, counted up to the cut-off limit, even when the write then fails.
  std::atomic<uint64_t> sentBytes{0};

  // requests from the test thread to the panel thread
  std::string outbox;
  bool closeRequested = false;

  // line parser (panel thread only)
  std::string cur;
  bool afterLine = false;  // line-end bytes so far belong to the last line
  std::string packet;      // a receiver packet being collected
  // Zero while no packet is being collected. It is 16 until the sixth byte decides between 16 and
  // 32.
  size_t packetSize = 0;
  // Line-time cursors for paced receiving and sending. Each is the time the last byte would have
  // finished on a real line.
  Clock::time_point rxClock, txClock;

  // Modem command mode wins only while the call is not in data mode. Once online, the panel's own
  // mode (boot loader, GPS access or panel) answers.
  LineMode Mode() const {
    if (modemMode && !online) return LineMode::kModemCommand;
    if (boot) return LineMode::kBootLoader;
    if (gpsAccess) return LineMode::kGpsAccess;
    return LineMode::kPanel;
  }
  // Families from 130 up use 54-character records and a 65504-slot ring. The others use 50
  // characters and 65520 slots.
  int RecordLength() const { return family >= 130 ? 54 : 50; }
  int RingSize() const { return family >= 130 ? 65504 : 65520; }
  // Refills every slot with the current family's empty record and puts the write pointer at slot
  // 0.
  void ResetRing() {
    ring.assign(static_cast<size_t>(RingSize()), EmptyRecord(family));
    pointer = 0;
  }
};

// What goes back for one line: a panel reply is built as lines and finished
// by the layout; modem and packet replies are bytes as they stand.
struct Answer {
  // False writes nothing back. The line is still recorded.
  bool send = true;
  bool panel = true;                // panel layout (echo, line ends) applies
  std::vector<std::string> body;    // panel: lines before the acceptance word
  std::string ok = "OK";            // panel: "OK", "OKOK", "ERROR", "NOK", ... ("" none)
  std::string raw;                  // not panel: the bytes
  // Wait before the reply goes out. Faults add to it, and the line turnaround follows it.
  int delayMs = 0;
  // Set by Handle from the mode at the time the line arrived, so that Bytes leaves out the echo.
  bool bootLoader = false;
  // "+read" bookkeeping for the line faults
  bool isRead = false;
  // The index after the last record read, wrapped to 0 at the ring's end. Extra lines continue
  // from here.
  int nextIndex = 0;
  // faults that work on the bytes
  std::string garbage;
  // A negative offset puts the garbage in the middle of the reply.
  int garbageAt = -1;
  bool hasGarbage = false;
  bool closeMid = false;
  // A negative offset cuts the reply at half its length.
  int closeAt = -1;
  std::string pauseAfter;  // the reply stops for pauseMs after these bytes
  int pauseMs = 0;
};

// ---------------------------------------------------------------- life

VirtualPanel::VirtualPanel() : pty_(std::make_unique<PtyPair>()), s_(std::make_unique<State>()) {
  devicePath_ = pty_->SlavePath();
  // The master end is made non-blocking, so that reads and writes in the panel thread return
  // EAGAIN and never hang.
  int flags = fcntl(pty_->MasterFd(), F_GETFL);
  fcntl(pty_->MasterFd(), F_SETFL, flags | O_NONBLOCK);
  int p[2];
  // Self-pipe that wakes the panel thread's poll and sleeps. It is non-blocking so that the
  // draining loops end.
  if (pipe2(p, O_CLOEXEC | O_NONBLOCK) != 0) throw std::runtime_error("pipe failed");
  wakeRead_ = p[0];
  wakeWrite_ = p[1];
  // Seeds every vocabulary word with its factory value.
  for (const WordSpec& w : kWords) {
    if (w.indexCount > 0) {
      // An indexed word is seeded once per index, such as "ing0" to "ing9" and "keyread0" to
      // "keyread4".
      for (int i = 0; i < w.indexCount; ++i) s_->values[w.word + Hex(i, 1)] = w.initial;
      // The plain "alphon" key is the one Setting uses for families below 103, where the word
      // takes no index.
      if (std::string(w.word) == "alphon") s_->values["alphon"] = w.initial;
    } else {
      s_->values[w.word] = w.initial;
    }
  }
  s_->values["keysafe"] = "0000000000000000";
  s_->values["MFLAG"] = "0000";
  // Only these three rtvregim codes exist. Any other two-character code answers ERROR.
  for (const char* code : {"01", "02", "09"}) s_->values[std::string("rtvregim") + code] = "00";
  // The ring is sized for the default family 502.
  s_->ResetRing();
}

VirtualPanel::~VirtualPanel() {
  // The thread is joined before the pipe is closed, so it never polls a closed descriptor.
  Stop();
  if (wakeRead_ >= 0) ::close(wakeRead_);
  if (wakeWrite_ >= 0) ::close(wakeWrite_);
}

void VirtualPanel::Start() {
  // Does nothing while a thread is still joinable. After Stop has joined, the panel can be started
  // again.
  if (thread_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(s_->m);
    s_->start = Clock::now();
    s_->rxClock = s_->txClock = s_->start;
    // Restarts the received-line clock, both pacing cursors and the readiness schedule from now.
    s_->nextReadiness = s_->start + std::chrono::milliseconds(s_->readinessDelayMs);
  }
  s_->stop = false;
  s_->running = true;
  thread_ = std::thread([this] { Run(); });
}

void VirtualPanel::Stop() {
  // The flag is set before the wake byte, so the woken thread sees it.
  s_->stop = true;
  if (wakeWrite_ >= 0) {
    char c = 1;
    (void)!::write(wakeWrite_, &c, 1);
  }
  if (thread_.joinable()) thread_.join();
  s_->running = false;
}

bool VirtualPanel::Running() const { return s_->running; }
const std::string& VirtualPanel::DevicePath() const { return devicePath_; }

// ---------------------------------------------------------------- settings

#define LOCK std::lock_guard<std::mutex> lock(s_->m)

void VirtualPanel::SetVersion(const std::string& text) {
  LOCK;
  // The text is stored as CP1251. The history family follows only when the text carries parseable
  // numbers.
  s_->version = Utf8ToCp1251(text);
  int family = FamilyOfVersion(s_->version);
  if (family >= 0) {
    // Only crossing 130 changes the record length and ring size, so only then are the records
    // cleared. For example, going from 502 to 118 clears them, and going from 118 to 46 keeps
    // them.
    bool relayout = (family >= 130) != (s_->family >= 130);
    s_->family = static_cast<uint16_t>(family);
    if (relayout) s_->ResetRing();
  }
}
std::string VirtualPanel::Version() const {
  LOCK;
  return Cp1251ToUtf8(s_->version);
}
void VirtualPanel::SetBootVersion(const std::string& text) {
  LOCK;
  s_->bootVersion = Utf8ToCp1251(text);
}
void VirtualPanel::SetImei(const std::string& imei) { SetValue("imei", imei); }
void VirtualPanel::SetTypePan(const std::string& code) { SetValue("typepan", code); }
void VirtualPanel::SetRtvFunc(const std::string& value) { SetValue("rtvfunc", value); }

void VirtualPanel::SetValue(const std::string& word, const std::string& value) {
  // The value is converted from UTF-8 to CP1251, the form the panel sends on the line.
  SetRawValue(word, Utf8ToCp1251(value));
}
std::string VirtualPanel::Value(const std::string& word) const {
  return Cp1251ToUtf8(RawValue(word));
}
void VirtualPanel::SetRawValue(const std::string& word, const std::string& cp1251) {
  LOCK;
  // Any word is accepted, even one outside the vocabulary. Setting still answers only vocabulary
  // words.
  s_->values[word] = cp1251;
}
std::string VirtualPanel::RawValue(const std::string& word) const {
  LOCK;
  auto it = s_->values.find(word);
  // An unknown word gives an empty string and adds nothing to the map.
  return it == s_->values.end() ? std::string() : it->second;
}
std::map<std::string, std::string> VirtualPanel::Values() const {
  LOCK;
  return s_->values;
}
void VirtualPanel::SetMasterKey(const std::string& key) {
  LOCK;
  s_->masterKey = Utf8ToCp1251(key);
}
std::string VirtualPanel::MasterKey() const {
  LOCK;
  return Cp1251ToUtf8(s_->masterKey);
}
std::vector<std::string> VirtualPanel::Writes() const {
  LOCK;
  return s_->writes;
}
std::vector<VirtualPanel::NamedLayout> VirtualPanel::TestedLayouts() {
  // A leading line end goes with the echo, so an echoed command is followed by an empty line
  // before the reply.
  auto layout = [](bool echo, bool okOnValueLine, const char* lineEnd) {
    ReplyLayout l;
    l.echo = echo;
    l.leadingLineEnd = echo;
    l.okOnValueLine = okOnValueLine;
    l.lineEnd = lineEnd;
    return l;
  };
  return {{"OkOnItsOwnLine", layout(false, false, "\r\n")},
          {"OkRightAfterTheValue", layout(false, true, "\r\n")},
          {"Echo", layout(true, false, "\r\n")},
          {"LfOnly", layout(false, false, "\n")},
          {"NoLineEnds", layout(false, false, "")}};
}

void VirtualPanel::SetLayout(const ReplyLayout& layout) {
  LOCK;
  s_->layout = layout;
}
VirtualPanel::ReplyLayout VirtualPanel::Layout() const {
  LOCK;
  return s_->layout;
}

// ---------------------------------------------------------------- history

void VirtualPanel::SetHistoryFamily(uint16_t family) {
  LOCK;
  // Only crossing 130 rebuilds the ring. Any other family change keeps the records as they are
  // encoded.
  bool relayout = (family >= 130) != (s_->family >= 130);
  s_->family = family;
  if (relayout) s_->ResetRing();
}
uint16_t VirtualPanel::HistoryFamily() const {
  LOCK;
  return s_->family;
}
int VirtualPanel::RecordLength() const {
  LOCK;
  return s_->RecordLength();
}
int VirtualPanel::RingSize() const {
  LOCK;
  return s_->RingSize();
}
void VirtualPanel::ClearHistory() {
  LOCK;
  s_->ResetRing();
}
void VirtualPanel::FillHistory(int count) {
  LOCK;
  int size = s_->RingSize();
  int length = s_->RecordLength();
  // Writes `count` generated records from the write pointer on, each encoded with its own slot
  // index. More than RingSize overwrites the oldest records.
  for (int n = 0; n < count; ++n) {
    s_->ring[static_cast<size_t>(s_->pointer)] = EncodeRecord(s_->pointer, GeneratedPoint(n), length);
    s_->pointer = (s_->pointer + 1) % size;
  }
}
void VirtualPanel::AppendRecord(const HistoryPoint& point) {
  LOCK;
  // One record at the write pointer, which then moves on and wraps at the ring's end.
  s_->ring[static_cast<size_t>(s_->pointer)] = EncodeRecord(s_->pointer, point, s_->RecordLength());
  s_->pointer = (s_->pointer + 1) % s_->RingSize();
}
void VirtualPanel::SetWritePointer(int index) {
  LOCK;
  // The double modulo maps negative indexes into the ring: -1 with 65504 slots becomes 65503.
  s_->pointer = ((index % s_->RingSize()) + s_->RingSize()) % s_->RingSize();
}
int VirtualPanel::WritePointer() const {
  LOCK;
  return s_->pointer;
}
bool VirtualPanel::Wrapped() const {
  LOCK;
  // The last slot is written only once the pointer has passed it, so a non-empty last slot means
  // the ring has wrapped.
  return s_->ring.back() != EmptyRecord(s_->family);
}
std::string VirtualPanel::RecordText(int index) const {
  LOCK;
  // An out-of-range index gives an empty text.
  if (index < 0 || index >= s_->RingSize()) return {};
  return s_->ring[static_cast<size_t>(index)];
}
std::string VirtualPanel::RecordLine(int index) const {
  // The same form as a +read line: index 26 gives "001A>" followed by the record.
  return Hex(static_cast<uint32_t>(index), 4) + ">" + RecordText(index);
}
void VirtualPanel::SetRecordText(int index, const std::string& text) {
  LOCK;
  // Out-of-range indexes are ignored.
  if (index >= 0 && index < s_->RingSize()) s_->ring[static_cast<size_t>(index)] = text;
}
std::vector<std::string> VirtualPanel::RecordTexts() const {
  LOCK;
  return s_->ring;
}

// ---------------------------------------------------------------- boot loader

void VirtualPanel::SetBootLoaderMode(bool on) {
  LOCK;
  s_->boot = on;
}
bool VirtualPanel::InBootLoader() const {
  LOCK;
  return s_->boot;
}
std::vector<uint8_t> VirtualPanel::Flash() const {
  LOCK;
  size_t size = 0;
  // The image reaches to the farthest block's end, with each block at its number times 16. Blocks
  // 0 (16 bytes) and 2 (8 bytes) give 40 bytes, with 16 to 31 left at 0xFF.
  for (const auto& [row, data] : s_->blocks) size = std::max(size, static_cast<size_t>(row) * 16 + data.size());
  std::vector<uint8_t> flash(size, 0xFF);
  for (const auto& [row, data] : s_->blocks)
    std::copy(data.begin(), data.end(), flash.begin() + static_cast<long>(row) * 16);
  return flash;
}
int VirtualPanel::BlocksStored() const {
  LOCK;
  // Distinct block numbers stored since the last erase.
  return static_cast<int>(s_->blocks.size());
}
int VirtualPanel::Erases() const {
  LOCK;
  return s_->erases;
}
bool VirtualPanel::UpdateCompleted() const {
  LOCK;
  return s_->updateCompleted;
}
void VirtualPanel::SetBootStopAfterBlocks(int k) {
  LOCK;
  // A positive k acknowledges k blocks and then goes silent. Zero is silent at once, and a
  // negative k turns the stop off. Either way any cut setting is cleared.
  s_->stopAfter = k > 0 ? k : -1;
  s_->cutAfter = -1;
  s_->bootSilent = (k == 0);
}
void VirtualPanel::SetBootCutAfterBlocks(int k) {
  LOCK;
  s_->stopAfter = -1;
  // k blocks are acknowledged, then the next one is stored but left unanswered and the boot loader
  // goes silent. With k=0 the first block is already left unanswered.
  s_->cutAfter = k >= 0 ? k : -1;
  s_->bootSilent = false;
}
std::map<int, int> VirtualPanel::BlockStoreCounts() const {
  LOCK;
  return s_->blockStores;
}
int VirtualPanel::RowsStoredAgain() const {
  LOCK;
  return s_->rowsStoredAgain;
}
void VirtualPanel::SetVersionAfterUpdate(const std::string& text) {
  LOCK;
  s_->versionAfterUpdate = Utf8ToCp1251(text);
}

// ---------------------------------------------------------------- GPS

bool VirtualPanel::GpsAccess() const {
  LOCK;
  return s_->gpsAccess;
}
VirtualPanel::GpsReceiverSettings VirtualPanel::ReceiverSettings() const {
  LOCK;
  return s_->receiver;
}
void VirtualPanel::SetReceiverSettings(const GpsReceiverSettings& r) {
  LOCK;
  s_->receiver = r;
}
int VirtualPanel::ReceiverWrites() const {
  LOCK;
  return s_->receiverWrites;
}
void VirtualPanel::SetPgpsSentence(const std::string& sentence) {
  LOCK;
  s_->pgps = Utf8ToCp1251(sentence);
}
std::string VirtualPanel::PgpsSentence() const {
  LOCK;
  return Cp1251ToUtf8(s_->pgps);
}
void VirtualPanel::SetPgpsValid(bool valid) {
  LOCK;
  std::string& s = s_->pgps;
  // Field 3 is the status; the checksum after "*" follows the change.
  size_t c1 = s.find(',');
  size_t c2 = c1 == std::string::npos ? c1 : s.find(',', c1 + 1);
  size_t c3 = c2 == std::string::npos ? c2 : s.find(',', c2 + 1);
  if (c3 == std::string::npos) return;
  s.replace(c2 + 1, c3 - c2 - 1, valid ? "A" : "V");
  size_t star = s.find('*');
  if (star != std::string::npos && !s.empty() && s[0] == '$') {
    unsigned sum = 0;
    // The checksum is the XOR of every byte between '$' and '*'. Anything after '*' is replaced by
    // its two hex digits.
    for (size_t i = 1; i < star; ++i) sum ^= static_cast<unsigned char>(s[i]);
    s = s.substr(0, star + 1) + Hex(sum, 2);
  }
}

// ---------------------------------------------------------------- modem, cable

void VirtualPanel::SetModemMode(bool on) {
  LOCK;
  // Switching either way drops any call and data mode.
  s_->modemMode = on;
  s_->carrier = s_->online = false;
}
bool VirtualPanel::ModemMode() const {
  LOCK;
  return s_->modemMode;
}
VirtualPanel::LineMode VirtualPanel::Mode() const {
  LOCK;
  return s_->Mode();
}
void VirtualPanel::SetRegistration(Registration r, int queriesBefore) {
  LOCK;
  s_->registration = r;
  // The first queriesBefore AT+CREG? queries answer 2, and the ones after show `r`.
  s_->unregisteredQueries = queriesBefore;
}
void VirtualPanel::SetDialResult(const std::string& text) {
  LOCK;
  s_->dialResult = text;
}
void VirtualPanel::SetDialDelayMs(int ms) {
  LOCK;
  s_->dialDelayMs = ms;
}
void VirtualPanel::SetSilentAfterDial(bool on) {
  LOCK;
  s_->silentAfterDial = on;
  if (!on) s_->silent = false;
}
void VirtualPanel::SetModemEcho(bool on) {
  LOCK;
  s_->modemEcho = on;
}
std::string VirtualPanel::DialledNumber() const {
  LOCK;
  return s_->dialled;
}
bool VirtualPanel::CallConnected() const {
  LOCK;
  return s_->carrier;
}
void VirtualPanel::DropCall() {
  {
    LOCK;
    // Does nothing without a call. Otherwise it leaves data mode, so the next lines go to the
    // modem, and queues NO CARRIER for the panel thread.
    if (!s_->carrier) return;
    s_->carrier = s_->online = false;
    s_->outbox += "\r\nNO CARRIER\r\n";
  }
  char c = 1;
  (void)!::write(wakeWrite_, &c, 1);
}
void VirtualPanel::SetReadinessText(bool on, int delayMs, int repeatMs) {
  {
    LOCK;
    s_->readiness = on;
    s_->readinessDelayMs = delayMs;
    // The schedule starts from now, not from Start. With repeatMs 0 the text goes out once, and no
    // text goes out after the first line has arrived.
    s_->nextReadiness = Clock::now() + std::chrono::milliseconds(delayMs);
    s_->readinessRepeatMs = repeatMs;
  }
  char c = 1;
  (void)!::write(wakeWrite_, &c, 1);
}
// Queued at once and sent even after lines have arrived, unlike the scheduled text.
void VirtualPanel::SendReadinessText() { SendRaw("AT+CMGDA\r\n"); }
bool VirtualPanel::CableSession() const {
  LOCK;
  return s_->cableSession;
}

// ---------------------------------------------------------------- faults, line, recorder

void VirtualPanel::AddFault(const Fault& fault) {
  LOCK;
  // A count of 0 is never stored. A negative count stays until ClearFaults, since FindFault
  // removes a fault only when its positive count runs out.
  if (fault.count != 0) s_->faults.push_back(fault);
}
void VirtualPanel::ClearFaults() {
  LOCK;
  s_->faults.clear();
}
void VirtualPanel::SetPacing(const Pacing& pacing) {
  LOCK;
  s_->pacing = pacing;
}
VirtualPanel::Pacing VirtualPanel::GetPacing() const {
  LOCK;
  return s_->pacing;
}
void VirtualPanel::SendRaw(const std::string& bytes) {
  {
    LOCK;
    // Run sends the outbox before it reads again, so these bytes go ahead of any reply to input
    // not yet read.
    s_->outbox += bytes;
  }
  char c = 1;
  (void)!::write(wakeWrite_, &c, 1);
}
void VirtualPanel::CloseLine() {
  {
    LOCK;
    s_->closeRequested = true;
  }
  // Without a thread, nothing else holds the master end, so it is closed here at once.
  if (!thread_.joinable()) {
    pty_->CloseMaster();  // never started: nobody else uses the line
    return;
  }
  char c = 1;
  (void)!::write(wakeWrite_, &c, 1);
  // The panel's thread closes the line and ends; a line written meanwhile
  // stays unanswered.
  std::unique_lock<std::mutex> lock(s_->m);
  // Run clears `running` under this mutex before it notifies, so the wake-up cannot be missed.
  s_->lineArrived.wait(lock, [this] { return !s_->running.load(); });
}
std::vector<VirtualPanel::ReceivedLine> VirtualPanel::Received() const {
  LOCK;
  return s_->received;
}
uint64_t VirtualPanel::SentByteCount() const { return s_->sentBytes.load(); }

std::string VirtualPanel::ReceivedBytes() const {
  LOCK;
  return s_->receivedBytes;
}
void VirtualPanel::ClearReceived() {
  LOCK;
  s_->received.clear();
  s_->receivedBytes.clear();
}
bool VirtualPanel::WaitForLine(const std::string& prefix, std::chrono::milliseconds timeout,
                               size_t from) const {
  std::unique_lock<std::mutex> lock(s_->m);
  // Lines before `from` are skipped so that a caller can wait only for new ones. The prefix is
  // compared with the line text without its ending, and false means the timeout passed.
  return s_->lineArrived.wait_for(lock, timeout, [&] {
    for (size_t i = from; i < s_->received.size(); ++i)
      if (StartsWith(s_->received[i].text, prefix)) return true;
    return false;
  });
}

#undef LOCK

// ---------------------------------------------------------------- panel thread

namespace {

// Sleeps until `until` or until the panel is stopped; wake-ups for other
// reasons are drained and the loop picks up their requests later.
void SleepUntil(int wakeFd, const std::atomic<bool>& stop, Clock::time_point until) {
  // Also returns as soon as the panel is stopped.
  while (!stop) {
    auto now = Clock::now();
    if (now >= until) return;
    // Rounded up, so that a wait shorter than a millisecond does not spin.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - now + std::chrono::microseconds(999)).count();
    pollfd p{wakeFd, POLLIN, 0};
    // Each wait is capped at a second, so `stop` is checked again even without a wake byte.
    int r = ::poll(&p, 1, static_cast<int>(std::min<long long>(left, 1000)));
    if (r > 0) {
      char buf[64];
      // Wake bytes are drained so that the next poll blocks. The request behind them is taken up
      // by Run's loop.
      while (::read(wakeFd, buf, sizeof buf) > 0) {
      }
    }
  }
}

// Writes everything unless the panel is stopped or the client side is gone.
bool WriteAll(int fd, int wakeFd, const std::atomic<bool>& stop, const char* data, size_t size) {
  size_t done = 0;
  while (done < size) {
    if (stop) return false;
    ssize_t n = ::write(fd, data + done, size - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    // An interrupted write is retried at once.
    if (n < 0 && errno == EINTR) continue;
    // Any error other than EAGAIN ends the write, which the callers take as the line being gone.
    if (n < 0 && errno != EAGAIN) return false;
    pollfd p[2] = {{fd, POLLOUT, 0}, {wakeFd, POLLIN, 0}};
    // Waits up to 200 ms for room on the line or for a wake byte, then tries again. This is how a
    // stop interrupts a blocked reply.
    if (::poll(p, 2, 200) > 0 && (p[1].revents & POLLIN)) {
      char buf[64];
      while (::read(wakeFd, buf, sizeof buf) > 0) {
      }
    }
  }
  return true;
}

}  // namespace

// The panel thread's private helpers work on the state under the lock and
// hand the bytes to send back to Run, which writes them unlocked.
class PanelEngine {
 public:
  using VP = VirtualPanel;
  explicit PanelEngine(VP::State& s) : s_(s) {}

  // One complete line (or packet), under the lock. Returns the answer.
  Answer Handle(const std::string& line, bool binary) {
    // After a dial set up to go silent, every line in any mode goes unanswered, though Run still
    // records it.
    if (s_.silent) {
      Answer none;
      none.send = false;
      return none;
    }
    VP::LineMode mode = s_.Mode();
    // Receiver packets are matched by their id: "PSGG83", "PSGG43".
    std::string key = binary ? "PSGG" + Hex(line.size() > 5 ? static_cast<uint8_t>(line[5]) : 0, 2) : line;
    // The fault is counted here, before its kind decides whether the command runs.
    VP::Fault* fault = FindFault(key);

    Answer a;
    // These faults stand in for the command, so its state change never happens. For example, an
    // ERROR fault on "+object0051" leaves "object" as it was.
    if (fault && PreventsCommand(fault->kind)) a = FaultAnswer(*fault, mode, line);
    else if (binary) a = Packet(line);
    else if (mode == VP::LineMode::kModemCommand) a = Modem(line);
    else if (mode == VP::LineMode::kBootLoader) a = Boot(line);
    else if (mode == VP::LineMode::kGpsAccess) a = GpsAccessLine(line);
    else a = Panel(line);
    // Taken from the mode before the command ran, so the reply to a successful +EE is still sent
    // without an echo.
    a.bootLoader = mode == VP::LineMode::kBootLoader;
    // All other faults let the command run, then change its answer.
    if (fault && !PreventsCommand(fault->kind)) Apply(*fault, a);
    return a;
  }

  // Serializes a panel answer with the layout in force.
  std::string Bytes(const Answer& a, const std::string& line) const {
    if (!a.send) return {};
    if (!a.panel) return a.raw;
    const VP::ReplyLayout& l = s_.layout;
    std::string out;
    // The boot loader never echoes: its block acknowledgement must lead the reply.
    if (l.echo && !a.bootLoader) out += line + l.lineEnd;
    if (l.leadingLineEnd) out += l.lineEnd;
    for (size_t i = 0; i < a.body.size(); ++i) {
      out += a.body[i];
      // Only a single value line is joined to a non-empty acceptance word: "+v" gives "v>REV
      // 07.502.146OK" and one line end. Read bodies always end each line.
      bool joinOk = l.okOnValueLine && i + 1 == a.body.size() && a.body.size() == 1 && !a.ok.empty();
      if (!joinOk) out += l.lineEnd;
    }
    // An empty acceptance word sends only the body.
    if (!a.ok.empty()) out += a.ok + l.lineEnd;
    return out;
  }

  // Finds the first fault for this key that fires now, and counts it.
  VP::Fault* FindFault(const std::string& key) {
    for (size_t i = 0; i < s_.faults.size(); ++i) {
      VP::Fault& f = s_.faults[i];
      // Faults are tried in the order they were added. `skip` lets a matching line pass before the
      // fault fires.
      if (!StartsWith(key, f.match)) continue;
      if (f.skip > 0) {
        --f.skip;
        continue;
      }
      // The fault is copied because erasing it from the vector would leave a pointer into the
      // vector dangling. The pointer returned stays valid until the next call.
      fired_ = f;
      // Only a positive count runs out, so a negative count fires on every match.
      if (f.count > 0 && --f.count == 0) s_.faults.erase(s_.faults.begin() + static_cast<long>(i));
      return &fired_;
    }
    return nullptr;
  }

 private:
  VP::State& s_;
  VP::Fault fired_;

  static bool PreventsCommand(VP::FaultKind k) {
    return k == VP::FaultKind::kNoReply || k == VP::FaultKind::kError || k == VP::FaultKind::kNok ||
           k == VP::FaultKind::kFatalWord || k == VP::FaultKind::kReplace;
  }

  // In modem command mode the word goes out as a modem result after the echo. Elsewhere it becomes
  // the panel's acceptance word with an empty body.
  Answer FaultAnswer(const VP::Fault& f, VP::LineMode mode, const std::string& line) {
    Answer a;
    std::string word = f.kind == VP::FaultKind::kError ? "ERROR"
                       : f.kind == VP::FaultKind::kNok ? "NOK"
                                                        : f.text;
    switch (f.kind) {
      case VP::FaultKind::kNoReply:
        a.send = false;
        break;
      case VP::FaultKind::kReplace:
        a.panel = false;
        a.raw = f.text;
        break;
      default:
        if (mode == VP::LineMode::kModemCommand) {
          a.panel = false;
          a.raw = ModemEcho(line) + "\r\n" + word + "\r\n";
        } else {
          a.ok = word;
        }
    }
    return a;
  }

  void Apply(const VP::Fault& f, Answer& a) {
    switch (f.kind) {
      case VP::FaultKind::kDelay:
        a.delayMs += f.ms;
        break;
      case VP::FaultKind::kBadValue:
        // The "word>" part is kept and the value after it replaced, so "object>0050" with "ZZ"
        // becomes "object>ZZ". A line without '>' gets one appended before the text.
        if (!a.body.empty()) {
          std::string& l = a.body.front();
          size_t gt = l.find('>');
          l = (gt == std::string::npos ? l + ">" : l.substr(0, gt + 1)) + f.text;
        }
        break;
      case VP::FaultKind::kMissingLines: {
        // At least one line is dropped, even with arg 0, and never more lines than the body has.
        size_t n = std::min(a.body.size(), static_cast<size_t>(std::max(f.arg, 1)));
        a.body.resize(a.body.size() - n);
        break;
      }
      case VP::FaultKind::kExtraLines:
        for (int i = 0; i < std::max(f.arg, 1); ++i) {
          // Continues after the read, wrapping at the ring's end. A read of 0000 to 0003 with arg
          // 2 gains 0004 and 0005, and a non-read answer starts at slot 0.
          int index = (a.nextIndex + i) % s_.RingSize();
          a.body.push_back(Hex(static_cast<uint32_t>(index), 4) + ">" + s_.ring[static_cast<size_t>(index)]);
        }
        break;
      case VP::FaultKind::kBadChecksum:
        // A binary reply has its last byte, part of the XOR word, flipped with 0x5A, so its XOR
        // check fails.
        if (!a.panel && a.raw.size() >= 8 && StartsWith(a.raw, "PSGG")) {
          a.raw.back() = static_cast<char>(a.raw.back() ^ 0x5A);
        } else if (!a.body.empty()) {
          // The last two characters are taken as the line's hex sum and raised by one modulo 256:
          // "7F" becomes "80" and "FF" becomes "00". A line that does not end in hex is left as it
          // is.
          std::string& l = a.body[std::min(a.body.size() - 1, static_cast<size_t>(std::max(f.arg, 0)))];
          uint32_t cs = 0;
          if (l.size() >= 2 && ParseHex(l.substr(l.size() - 2), cs))
            l.replace(l.size() - 2, 2, Hex((cs + 1) & 0xFF, 2));
        }
        break;
      case VP::FaultKind::kGarbage:
        // This and the two cases below take effect in Run, on the serialized bytes.
        a.hasGarbage = true;
        a.garbage = f.text;
        a.garbageAt = f.arg;
        break;
      case VP::FaultKind::kPauseInReply:
        a.pauseAfter = f.text;
        a.pauseMs = f.ms;
        break;
      case VP::FaultKind::kCloseMidReply:
        a.closeMid = true;
        a.closeAt = f.arg;
        break;
      default:
        break;
    }
  }

  std::string ModemEcho(const std::string& line) const {
    // Like a modem's echo: the command returns with a CR only, whatever line end the client sent.
    return s_.modemEcho ? line + "\r" : std::string();
  }

  // --- the GSM modem in command mode
  Answer Modem(const std::string& line) {
    Answer a;
    a.panel = false;
    // Like a modem, take the command from its "AT" on and ignore a line
    // without one.
    size_t at = Upper(line).find("AT");
    if (at == std::string::npos) {
      a.send = false;
      return a;
    }
    std::string cmd = Upper(line.substr(at));
    std::string echo = ModemEcho(line);
    // Every modem result is the echo, then CR LF, the text and CR LF.
    auto result = [&](const std::string& text) { return echo + "\r\n" + text + "\r\n"; };
    if (cmd == "ATZ") {
      // A reset also drops the call and any GPS pass-through.
      s_.carrier = s_.online = false;
      s_.gpsAccess = false;
      a.raw = result("OK");
    } else if (cmd == "AT" || StartsWith(cmd, "AT+CBST=")) {
      a.raw = result("OK");
    } else if (cmd == "AT+CREG?") {
      // Status 2 while queries are still being held back. After that it is 1 for home, 5 for
      // roaming and 2 for any other registration.
      const char* stat = "2";
      if (s_.unregisteredQueries > 0) --s_.unregisteredQueries;
      else if (s_.registration == VP::Registration::kHome) stat = "1";
      else if (s_.registration == VP::Registration::kRoaming) stat = "5";
      a.raw = echo + "\r\n+CREG: 0," + stat + "\r\n\r\nOK\r\n";
    } else if (StartsWith(cmd, "ATD")) {
      // Taken from the original line, so the case and everything after "ATD" are kept.
      s_.dialled = line.substr(at + 3);
      if (s_.silentAfterDial) {
        // From now on every line goes unanswered until SetSilentAfterDial(false).
        s_.silent = true;
        a.send = false;
        return a;
      }
      a.delayMs = s_.dialDelayMs;
      a.raw = result(s_.dialResult);
      // Only a CONNECT result brings up the call and data mode, so that lines then go to the panel
      // and end any cable session. Any other result leaves the modem in command mode.
      if (StartsWith(s_.dialResult, "CONNECT")) {
        s_.carrier = s_.online = true;
        s_.cableSession = false;
      }
    } else if (cmd == "ATH" || cmd == "ATH0") {
      s_.carrier = s_.online = false;
      s_.gpsAccess = false;
      a.raw = result("OK");
    } else if (cmd == "ATO" || cmd == "ATO0") {
      // Returns to data mode only while a call is up, and answers with the dial result.
      if (s_.carrier) {
        s_.online = true;
        a.raw = result(s_.dialResult);
      } else {
        a.raw = result("NO CARRIER");
      }
    } else {
      // A command this modem does not take, as any modem answers it.
      a.raw = result("ERROR");
    }
    return a;
  }

  // --- the panel
  Answer Value(const std::string& word, const std::string& value) {
    Answer a;
    // With plusBeforeWord the value line reads "+word>value".
    a.body.push_back((s_.layout.plusBeforeWord ? "+" : "") + word + ">" + value);
    return a;
  }
  static Answer Word(const std::string& w) {
    Answer a;
    a.ok = w;
    return a;
  }

  Answer Panel(const std::string& line) {
    // These words come without a '+'. Either one ends any GPS pass-through.
    if (line == "CABLE CONNECT" || line == "CABLE DISCONNECT") {
      s_.cableSession = line == "CABLE CONNECT";
      s_.gpsAccess = false;
      return Word("OK");
    }
    if (line == "GPSACCESS_ON") {
      s_.gpsAccess = true;
      return Word("OK");
    }
    // Outside the pass-through the switch-off is acknowledged and changes nothing.
    if (line == "GPSACCESS_OFF") return Word("OK");
    if (StartsWith(line, "+masterkey")) {
      // "+masterkey" is ten characters, followed by the old key and the new one. With key "0000",
      // "+masterkey00001234" sets "1234". A wrong old key or wrong length answers NOK.
      std::string keys = line.substr(10);
      if (keys.size() == 8 && keys.substr(0, 4) == s_.masterKey) {
        s_.masterKey = keys.substr(4);
        return Word("OK");
      }
      return Word("NOK");
    }
    if (line.empty() || line[0] != '+') return Word("ERROR");
    std::string cmd = line.substr(1);

    if (cmd == "v") return Value("v", s_.version);
    if (cmd == "BL") {
      // From the next line on, the boot loader answers.
      s_.boot = true;
      return Word("OK");
    }
    if (cmd == "point") return Value("point", Hex(static_cast<uint32_t>(s_.pointer), 4));
    if (StartsWith(cmd, "read")) return Read(cmd.substr(4));
    if (cmd == "erase") {
      // Clears every record and puts the write pointer back at slot 0.
      s_.ResetRing();
      return Word("OK");
    }
    if (cmd == "MFLAG") {
      Answer a = Value("MFLAG", s_.values["MFLAG"]);
      // MFLAG alone is acknowledged with "OKOK". The lower-case "mflag" resets it to "0000".
      a.ok = "OKOK";
      return a;
    }
    if (cmd == "mflag") {
      s_.values["MFLAG"] = "0000";
      return Word("OK");
    }
    if (cmd == "PGPS") return Value("PGPS", s_.pgps);
    // Only the two-character codes seeded at construction answer. Code 01 sets the plain rtvregim
    // value to "01", 09 sets it to "00", and 02 leaves it. The bare word goes to Setting as
    // read-only.
    if (StartsWith(cmd, "rtvregim") && cmd.size() == 10) {
      auto it = s_.values.find(cmd);
      if (it == s_.values.end()) return Word("ERROR");
      if (cmd == "rtvregim01") s_.values["rtvregim"] = "01";
      if (cmd == "rtvregim09") s_.values["rtvregim"] = "00";
      return Value(cmd, it->second);
    }
    if (StartsWith(cmd, "keysafe")) {
      // The bare word reads the keysafe value. A write stores the text after the index digit 0 to
      // 4 as the matching keyread value, which keyread then returns, and keysafe itself stays as
      // it was.
      std::string rest = cmd.substr(7);
      if (rest.empty()) return Value("keysafe", s_.values["keysafe"]);
      uint32_t index;
      if (!ParseHex(rest.substr(0, 1), index) || index > 4 || rest.size() < 2) return Word("ERROR");
      s_.values["keyread" + Hex(index, 1)] = rest.substr(1);
      s_.writes.push_back(cmd);
      return Word("OK");
    }
    return Setting(cmd);
  }

  Answer Setting(const std::string& cmd) {
    const WordSpec* spec = nullptr;
    size_t best = 0;
    for (const WordSpec& w : kWords) {
      size_t n = std::strlen(w.word);
      // The longest vocabulary word that begins the command wins. Whatever follows it, after any
      // index digit, is the value to write.
      if (n > best && StartsWith(cmd, w.word)) {
        spec = &w;
        best = n;
      }
    }
    if (!spec) return Word("ERROR");
    std::string key = spec->word;
    std::string rest = cmd.substr(best);
    // "alphon" takes no index below family 103, so "alphon1…" there writes the whole "1…" to the
    // plain key.
    bool indexed = spec->indexCount > 0 && !(key == "alphon" && s_.family < 103);
    if (indexed) {
      uint32_t index;
      // The index is one hex digit below indexCount, so "ingA" answers ERROR because ing has ten
      // indexes.
      if (rest.empty() || !ParseHex(rest.substr(0, 1), index) ||
          index >= static_cast<uint32_t>(spec->indexCount))
        return Word("ERROR");
      key += rest.substr(0, 1);
      rest = rest.substr(1);
    }
    if (rest.empty()) {
      // A read of a key not yet in the map creates it with an empty value and answers "word>".
      if (spec->access == Access::kWriteOnly) return Word("ERROR");
      return Value(key, s_.values[key]);
    }
    if (spec->access == Access::kReadOnly) return Word("ERROR");
    // The value is stored as sent, without any check of its form.
    s_.values[key] = rest;
    s_.writes.push_back(cmd);
    return Word("OK");
  }

  Answer Read(const std::string& args) {
    uint32_t first, last;
    int size = s_.RingSize();
    // A range is asked inside the ring, first to last: a reader that crosses
    // the ring's end asks for its two parts apart.
    if (args.size() != 8 || !ParseUpperHex(args.substr(0, 4), first) ||
        !ParseUpperHex(args.substr(4), last) || first > last || last >= static_cast<uint32_t>(size))
      return Word("ERROR");
    Answer a;
    a.isRead = true;
    for (uint32_t i = first; i <= last; ++i) a.body.push_back(Hex(i, 4) + ">" + s_.ring[i]);
    // Reading up to the last slot makes the next index 0.
    a.nextIndex = static_cast<int>((last + 1) % static_cast<uint32_t>(size));
    return a;
  }

  Answer GpsAccessLine(const std::string& line) {
    // The panel still hears its own words: the switch-off and the start or
    // end of a service session, which also end the pass-through.
    if (line == "GPSACCESS_OFF" || line == "CABLE CONNECT" || line == "CABLE DISCONNECT") {
      // The cable words go through Panel, which answers them and also ends the pass-through.
      if (line != "GPSACCESS_OFF") return Panel(line);
      s_.gpsAccess = false;
      return Word("OK");
    }
    // Any other text in pass-through is recorded but gets no answer.
    Answer a;  // the receiver does not speak text
    a.send = false;
    return a;
  }

  // --- the receiver's binary packets
  Answer Packet(const std::string& bytes) {
    Answer a;
    a.panel = false;
    a.send = false;
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
    // A packet shorter than 8 bytes, or one whose XOR word does not match, gets no answer.
    if (bytes.size() < 8 || PacketXor(p, bytes.size()) != LoadLe32(p + bytes.size() - 4)) return a;
    uint16_t id = static_cast<uint16_t>((p[4] << 8) | p[5]);
    if (id == 0x83) {
      // The settings request must match the 16 bytes exactly. Any other packet with this id is
      // dropped.
      if (bytes.size() != sizeof kSettingsRequest ||
          !std::equal(p, p + sizeof kSettingsRequest, kSettingsRequest))
        return a;
      // The reply carries five little-endian settings fields, then an XOR word over the first 28
      // bytes. Bytes 28 to 31 are still zero when the XOR is taken.
      uint8_t r[32] = {'P', 'S', 'G', 'G', 0x83, 0x00, 0, 0};
      StoreLe32(r + 8, s_.receiver.gdopTimes10);
      StoreLe32(r + 12, s_.receiver.elevation);
      StoreLe32(r + 16, s_.receiver.extrapolationTime);
      StoreLe32(r + 20, s_.receiver.extrapolationOn);
      StoreLe32(r + 24, s_.receiver.dynamicFilter);
      StoreLe32(r + 28, PacketXor(r, 32));
      a.raw.assign(reinterpret_cast<const char*>(r), 32);
      a.send = true;
    } else if (id == 0x43 && bytes.size() == 32 && p[6] == 0x00 && p[7] == 0x05) {
      s_.receiver.gdopTimes10 = LoadBe32(p + 8);
      s_.receiver.elevation = LoadBe32(p + 12);
      s_.receiver.extrapolationTime = LoadBe32(p + 16);
      s_.receiver.extrapolationOn = LoadBe32(p + 20);
      s_.receiver.dynamicFilter = LoadBe32(p + 24);
      ++s_.receiverWrites;
    }
    return a;
  }

  // --- the boot loader
  Answer Boot(const std::string& line) {
    // A silent boot loader still records each line but answers nothing.
    if (s_.bootSilent) {
      Answer a;
      a.send = false;
      return a;
    }
    // The boot loader answers "+v" with its own version under the word "v".
    if (line == "+v") return Value("v", s_.bootVersion);
    if (line == "+BL") return Word("OK");
    if (line == "+BE") {
      // Erase forgets every block with its sums and counts. It leaves any silence or stop and cut
      // settings in force.
      s_.blocks.clear();
      s_.blockXor.clear();
      s_.blockStores.clear();
      s_.rowsStoredAgain = 0;
      ++s_.erases;
      return Word("OK");
    }
    if (StartsWith(line, "+W")) return Block(line.substr(2));
    if (StartsWith(line, "+EE")) return End(line.substr(3));
    // Any other line gets no answer.
    Answer a;
    a.send = false;
    return a;
  }

  Answer Block(const std::string& text) {
    // <4 hex digits>:<data pairs>:<xor of the data>
    uint32_t number, x;
    size_t c1 = text.find(':');
    size_t c2 = text.rfind(':');
    // The block number must be exactly four hex digits followed by ':'. The last ':' must be
    // followed by exactly two upper-case hex digits.
    if (c1 != 4 || c2 == c1 || !ParseHex(text.substr(0, 4), number) || text.size() != c2 + 3 ||
        !ParseUpperHex(text.substr(c2 + 1), x))
      return Word("ERROR");
    std::string hex = text.substr(c1 + 1, c2 - c1 - 1);
    if (hex.size() % 2 != 0) return Word("ERROR");
    std::vector<uint8_t> data;
    uint8_t sum = 0;
    for (size_t i = 0; i < hex.size(); i += 2) {
      uint32_t b;
      if (!ParseHex(hex.substr(i, 2), b)) return Word("ERROR");
      data.push_back(static_cast<uint8_t>(b));
      sum ^= static_cast<uint8_t>(b);
    }
    // "+W001A:0102FF:FC" is stored because 01^02^FF is FC. It is acknowledged with "001A".
    if (sum != x) return Word("ERROR");
    const int key = static_cast<int>(number);
    // Rows are 16 bytes, rounded up: storing 20 bytes again counts 2 rows.
    if (++s_.blockStores[key] > 1) s_.rowsStoredAgain += static_cast<int>((data.size() + 15) / 16);
    s_.blocks[key] = std::move(data);
    s_.blockXor[key] = sum;
    Answer a;
    // The block is kept, which is why a later +EE can still succeed once the loader speaks again.
    if (s_.cutAfter == 0) {
      // Stored, but the acknowledgement never reaches the other side.
      s_.cutAfter = -1;
      s_.bootSilent = true;
      a.send = false;
      return a;
    }
    if (s_.cutAfter > 0) --s_.cutAfter;
    // With stopAfter 2, the first two blocks are acknowledged, the second of them going out before
    // the silence starts.
    if (s_.stopAfter > 0 && --s_.stopAfter == 0) s_.bootSilent = true;
    // The acknowledgement is the block number in upper case, sent as a body line so the layout
    // applies.
    a.body.push_back(Upper(text.substr(0, 4)));
    return a;
  }

  Answer End(const std::string& sums) {
    uint8_t acc[4] = {0, 0, 0, 0};
    size_t i = 0;
    // The block sums are folded in ascending block order into four bytes in turn. Sums FC, 10 and
    // 20 give "FC102000".
    for (const auto& [number, x] : s_.blockXor) acc[i++ % 4] ^= x;
    std::string expected;
    for (uint8_t b : acc) expected += Hex(b, 2);
    // On a mismatch the boot loader answers ERROR and stays in charge.
    if (sums != expected) return Word("ERROR");
    s_.boot = false;
    s_.updateCompleted = true;
    // The version text is replaced directly, so the history family and ring stay as they were.
    if (!s_.versionAfterUpdate.empty()) s_.version = s_.versionAfterUpdate;
    return Word("OK");
  }
};

void VirtualPanel::Run() {
  State& s = *s_;
  const int fd = pty_->MasterFd();
  PanelEngine engine(s);
  bool closeLine = false;

  // Writes bytes at the line's pace (or at once); stops after `limit` bytes.
  // False once the line is gone or the panel is stopped.
  auto send = [&](const std::string& bytes, size_t limit) -> bool {
    // Pacing is read once per reply, so a change takes effect with the next reply.
    Pacing pacing;
    {
      std::lock_guard<std::mutex> lock(s.m);
      pacing = s.pacing;
    }
    size_t n = std::min(bytes.size(), limit);
    s.sentBytes += n;
    // Without line emulation the bytes are written as fast as the line takes them.
    if (!pacing.emulateLine || pacing.charsPerSecond <= 0)
      return WriteAll(fd, wakeRead_, s.stop, bytes.data(), n);
    // Starting from the later of now and the last byte's line time queues consecutive replies back
    // to back on the emulated line.
    auto t0 = std::max(Clock::now(), s.txClock);
    auto perChar = std::chrono::nanoseconds(1000000000LL / pacing.charsPerSecond);
    size_t k = 0;
    while (k < n) {
      if (s.stop) return false;
      auto now = Clock::now();
      // Byte k is due at t0 plus k per-character times, so one byte is due at t0. At 1000
      // characters a second, 2.5 ms after t0 three bytes are due.
      size_t due = now < t0 ? 0 : static_cast<size_t>((now - t0) / perChar) + 1;
      due = std::min(due, n);
      if (due > k) {
        if (!WriteAll(fd, wakeRead_, s.stop, bytes.data() + k, due - k)) return false;
        k = due;
      } else {
        // Sleeps until the next byte's line time, and wakes early on a stop.
        SleepUntil(wakeRead_, s.stop, t0 + perChar * static_cast<long>(k));
      }
    }
    // The line is busy until the last byte's time has passed. The next reply starts from there.
    s.txClock = t0 + perChar * static_cast<long>(n);
    return true;
  };

  auto record = [&](const std::string& text, const std::string& ending, bool binary, LineMode mode) {
    ReceivedLine r;
    r.text = text;
    r.ending = ending;
    r.time = Clock::now();
    // Milliseconds since Start. The ending can still grow as further line-end bytes arrive.
    r.ms = std::chrono::duration_cast<std::chrono::milliseconds>(r.time - s.start).count();
    r.binary = binary;
    r.mode = mode;
    s.received.push_back(std::move(r));
    s.anyLine = true;
  };

  // One complete line or packet: record it, answer it. False: close the line.
  auto handle = [&](const std::string& text, const std::string& ending, bool binary) -> bool {
    Answer a;
    std::string bytes;
    int turnaround = 0;
    {
      // Recording, answering and serializing all happen under one lock hold, and the reply is
      // written unlocked so that the test thread can query while a slow reply is still going out.
      std::lock_guard<std::mutex> lock(s.m);
      record(text, ending, binary, s.Mode());
      a = engine.Handle(text, binary);
      bytes = engine.Bytes(a, text);
      turnaround = s.pacing.turnaroundMs;
    }
    // Waiters wake only after the line and its state changes are visible.
    s.lineArrived.notify_all();
    if (!a.send || bytes.empty()) return true;
    if (a.hasGarbage) {
      // Garbage is inserted before the cut-off is worked out, so a close offset counts the
      // inserted bytes too.
      size_t at = a.garbageAt < 0 ? bytes.size() / 2 : std::min(bytes.size(), static_cast<size_t>(a.garbageAt));
      bytes.insert(at, a.garbage);
    }
    size_t limit = std::string::npos;
    // The offset is not clamped here. The sender writes no more bytes than the reply has.
    if (a.closeMid) limit = a.closeAt < 0 ? bytes.size() / 2 : static_cast<size_t>(a.closeAt);
    // The fault delay comes first, then the line turnaround. A stop interrupts both.
    if (a.delayMs > 0) SleepUntil(wakeRead_, s.stop, Clock::now() + std::chrono::milliseconds(a.delayMs));
    if (turnaround > 0) SleepUntil(wakeRead_, s.stop, Clock::now() + std::chrono::milliseconds(turnaround));
    if (s.stop) return true;
    const size_t pauseAt = a.pauseAfter.empty() ? std::string::npos : bytes.find(a.pauseAfter);
    // A pause applies only when the reply is not being cut. A text that does not occur in the
    // reply means no pause.
    if (pauseAt != std::string::npos && limit == std::string::npos) {
      const size_t first = pauseAt + a.pauseAfter.size();
      if (!send(bytes.substr(0, first), std::string::npos)) return false;
      SleepUntil(wakeRead_, s.stop, Clock::now() + std::chrono::milliseconds(a.pauseMs));
      if (s.stop) return true;
      bytes.erase(0, first);
    }
    bool ok = send(bytes, limit);
    // Once a reply has been cut, the line is closed even if all of it went out.
    return ok && !a.closeMid;
  };

  // Splits the received bytes into lines (a line ends at CR or LF; the line
  // end bytes that follow are kept with it) and receiver packets.
  auto feed = [&](const char* data, size_t size) -> bool {
    for (size_t i = 0; i < size; ++i) {
      char b = data[i];
      if (s.packetSize > 0) {
        s.packet += b;
        if (s.packet.size() == 6)
          s.packetSize = (static_cast<uint8_t>(s.packet[4]) == 0 && static_cast<uint8_t>(s.packet[5]) == 0x43) ? 32 : 16;
        if (s.packet.size() == s.packetSize) {
          std::string packet;
          packet.swap(s.packet);
          s.packetSize = 0;
          if (!handle(packet, "", true)) return false;
        }
        continue;
      }
      if (b == '\r' || b == '\n') {
        // A CR or LF ends a non-empty line and becomes its ending. Empty lines are never handed
        // on.
        if (!s.cur.empty()) {
          std::string line;
          line.swap(s.cur);
          s.afterLine = true;
          if (!handle(line, std::string(1, b), false)) return false;
        } else if (s.afterLine) {
          std::lock_guard<std::mutex> lock(s.m);
          // Further line-end bytes join the last recorded line's ending: "+v\r\n" records "+v"
          // with "\r\n". The LF is added after the reply has gone out.
          if (!s.received.empty()) s.received.back().ending += b;
        }
        continue;
      }
      s.afterLine = false;
      s.cur += b;
      bool escape = false, packet = false;
      {
        std::lock_guard<std::mutex> lock(s.m);
        // Only "+++" as the first three bytes of a line in data mode counts as the escape. It is
        // recorded in panel mode and returns the modem to command mode.
        escape = s.modemMode && s.online && s.cur == "+++";
        // In pass-through, a line that begins "PSGG" is taken as the start of a receiver packet.
        packet = s.Mode() == LineMode::kGpsAccess && s.cur == "PSGG";
        if (escape) {
          record(s.cur, "", false, LineMode::kPanel);
          s.online = false;
        }
      }
      if (escape) {
        // The modem takes "+++" at once: clients send it without a guard time.
        s.cur.clear();
        s.lineArrived.notify_all();
        if (!send("\r\nOK\r\n", std::string::npos)) return false;
      } else if (packet) {
        // The four bytes move into the packet buffer and the line buffer is left empty.
        s.packet.swap(s.cur);
        s.packetSize = 16;
      }
    }
    return true;
  };

  while (!s.stop && !closeLine) {
    std::string outbox;
    bool closeRequested;
    int timeoutMs = 500;
    bool readinessDue = false;
    {
      std::lock_guard<std::mutex> lock(s.m);
      // The queued bytes are taken whole, and later SendRaw calls queue for the next turn.
      outbox.swap(s.outbox);
      closeRequested = s.closeRequested;
      // Readiness texts go out only until the first line has arrived.
      if (s.readiness && !s.anyLine) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(s.nextReadiness - Clock::now()).count();
        if (left <= 0) {
          readinessDue = true;
          if (s.readinessRepeatMs > 0) s.nextReadiness = Clock::now() + std::chrono::milliseconds(s.readinessRepeatMs);
          else s.readiness = false;
        } else {
          // The poll wakes in time for the next readiness text.
          timeoutMs = static_cast<int>(std::min<long long>(left, timeoutMs));
        }
      }
    }
    if (closeRequested) break;
    // The readiness text goes out ahead of any queued bytes.
    if (readinessDue) outbox = "AT+CMGDA\r\n" + outbox;
    if (!outbox.empty()) {
      if (!send(outbox, std::string::npos)) {
        // A failed send closes the line, unless the failure came from stopping.
        closeLine = !s.stop;
        break;
      }
      // The loop goes back to check the queue again before reading, so queued bytes keep priority
      // over input.
      continue;
    }

    pollfd p[2] = {{fd, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
    int r = ::poll(p, 2, timeoutMs);
    // A poll error other than an interrupt ends the thread without closing the line.
    if (r < 0 && errno != EINTR) break;
    if (r <= 0) continue;
    if (p[1].revents & POLLIN) {
      char buf[64];
      while (::read(wakeRead_, buf, sizeof buf) > 0) {
      }
    }
    // A hang-up or error is read as well, so that the read below can find the client side gone.
    if (!(p[0].revents & (POLLIN | POLLHUP | POLLERR))) continue;
    char buf[4096];
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    if (n <= 0) {
      // No client side at the moment; do not spin.
      SleepUntil(wakeRead_, s.stop, Clock::now() + std::chrono::milliseconds(50));
      continue;
    }
    Pacing pacing;
    {
      std::lock_guard<std::mutex> lock(s.m);
      s.receivedBytes.append(buf, static_cast<size_t>(n));
      pacing = s.pacing;
    }
    if (pacing.emulateLine && pacing.charsPerSecond > 0) {
      // The bytes reach the panel no faster than the line carries them.
      auto perChar = std::chrono::nanoseconds(1000000000LL / pacing.charsPerSecond);
      // The received bytes are taken as arriving after any earlier ones, one per-character time
      // each, and are handled only once that time has passed.
      s.rxClock = std::max(Clock::now(), s.rxClock) + perChar * static_cast<long>(n);
      SleepUntil(wakeRead_, s.stop, s.rxClock);
    }
    // A reply that failed or was cut closes the line.
    if (!feed(buf, static_cast<size_t>(n))) closeLine = true;
  }
  {
    std::lock_guard<std::mutex> lock(s.m);
    // A close asked for while the loop was ending is still carried out.
    if (s.closeRequested) closeLine = true;
  }
  if (closeLine) {
    // Let the client take what was sent before the line goes: a hang-up
    // drops whatever is still queued on its side.
    SleepUntil(wakeRead_, s.stop, Clock::now() + std::chrono::milliseconds(200));
    pty_->CloseMaster();
  }
  {
    std::lock_guard<std::mutex> lock(s.m);  // CloseLine waits for this under the lock
    s.running = false;
  }
  // Wakes CloseLine and any WaitForLine, now that the thread has ended.
  s.lineArrived.notify_all();
}
