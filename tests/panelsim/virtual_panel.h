#pragma once
// A virtual Korvant panel, optionally behind a GSM modem, answering on a
// pseudo-terminal from its own thread. Tests open DevicePath() like a serial
// port; everything the panel holds or does is set and read back from the test
// thread while the panel thread answers (every public call is thread-safe).
//
// Texts handed in and out are UTF-8 unless the name says Raw; on the line they
// are CP1251. Command words are case-sensitive ("MFLAG" is not "mflag").
//
// What the panel answers:
//  - "+word" reads a stored value: "word>value" then "OK" (layout switchable,
//    see ReplyLayout); "+word<argument>" stores the argument and answers "OK".
//    Indexed words ("ing3", "alphon1", "keyread2") are stored under the word
//    with its index ("alphon" has no index below family 103);
//    "+keysafe<i><code>" stores key slot i, read back by
//    "+keyread<i>". Unknown words, writes to read-only words, reads of
//    write-only words ("gltune") and indexes out of range get "ERROR".
//  - "+v" the version text; "+point" the write pointer as four hex digits;
//    "+read<first><last>" (four upper-case hex digits each, first <= last,
//    both inside the ring; anything else gets "ERROR") one "iiii>record" line
//    per record; "+erase" empties the ring and sets the pointer to 0; "+MFLAG"
//    answers with "OKOK"; "+mflag" clears the event flags; "+masterkey<cur><new>"
//    changes the master key when <cur> matches ("NOK" otherwise); "+PGPS" the
//    RMC sentence; "+rtvregim<code>" the value stored under "rtvregim<code>".
//  - "CABLE CONNECT" / "CABLE DISCONNECT": "OK".
//  - "GPSACCESS_ON" / "GPSACCESS_OFF": "OK"; while access is on the line is
//    the receiver's: the settings request (exactly its fixed 16 bytes) is
//    answered, a settings write is taken silently, text lines are not, except
//    "GPSACCESS_OFF" and the cable session words (which also end access).
//  - "+BL" enters the boot loader; there "+v" answers the boot-loader version,
//    "+BE" erases, "+W<block>:<data>:<xor>" stores a block and answers
//    "<block>" then "OK", "+EE<a1><a2><a3><a4>" checks the four XOR sums and
//    leaves the boot loader; a block with a wrong XOR byte and wrong sums get
//    "ERROR" (both are upper-case hex digits). Anything else in the boot
//    loader is not answered;
//    the boot loader never echoes.
//  - Modem mode: lines are the modem's until "ATD" connects (a line without
//    "AT" is ignored, as a modem does; an AT command other than ATZ, AT,
//    AT+CREG?, AT+CBST=..., ATD..., ATH, ATO gets "ERROR"); then the panel
//    answers; "+++" returns to the modem's command mode, "ATH" or "ATZ" end
//    the call.
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

class PtyPair;

class VirtualPanel {
 public:
  // Who answers the next line.
  enum class LineMode {
    kPanel,         // cable session, or a connected modem call
    kModemCommand,  // modem mode, no call (or escaped with "+++")
    kBootLoader,
    kGpsAccess,     // the line is passed through to the GPS receiver
  };

  enum class Registration { kHome, kRoaming, kNotRegistered };

  // Where the firmware leaves room, the reply layout can be varied so that
  // clients rely only on the stated rules.
  struct ReplyLayout {
    bool echo = false;            // repeat the received line (with line end) first
    std::string lineEnd = "\r\n"; // "\r\n", "\n", "\r", or "" for a panel that ends no line
    bool leadingLineEnd = false;  // a line end before the reply
    bool okOnValueLine = false;   // "word>valueOK" instead of "word>value" + line end + "OK"
    bool plusBeforeWord = false;  // "+word>value" instead of "word>value"
  };

  // The reply layouts clients are tested against, each with a name fit for a
  // test's: value and "OK" on lines of their own, "OK" right after the value,
  // an echo first, LF only, and no line ends at all.
  struct NamedLayout {
    const char* name;
    ReplyLayout layout;
  };
  static std::vector<NamedLayout> TestedLayouts();

  // Emulated line speed: 19200 bit/s 8N1 carries 1920 characters a second in
  // each direction; the turnaround delay passes before each reply starts.
  struct Pacing {
    bool emulateLine = false;
    int charsPerSecond = 1920;
    int turnaroundMs = 0;
  };

  enum class FaultKind {
    kNoReply,        // the line is swallowed
    kDelay,          // ms before the normal reply
    kError,          // "ERROR"
    kNok,            // "NOK"
    kFatalWord,      // text: "BUSY", "NO CARRIER", "NO DIALTONE", "DISCONNECT", "NO ANSWER"
    kBadValue,       // the value is replaced by text (default "ZZ"), still ended by "OK"
    kMissingLines,   // "+read": arg record lines left out (from the end; default 1)
    kExtraLines,     // "+read": arg record lines added after the asked range (default 1)
    kBadChecksum,    // "+read": record line number arg of the reply gets a wrong checksum;
                     // "PSGG" packet: wrong checksum
    kGarbage,        // text (default bytes 0 and 255) inserted at byte arg of the reply
                     // (arg < 0: in the middle)
    kCloseMidReply,  // arg bytes of the reply (arg < 0: half) then the line is closed
    kReplace,        // text is sent instead of the reply (taken as line bytes, no conversion)
    kPauseInReply,   // the reply stops for ms after the first occurrence of text (line bytes)
  };

  // A fault fires on a received line (without its line end) that starts with
  // `match`, e.g. "+v", "+read", "CABLE CONNECT", "ATD", "+W0008" (one boot
  // block), "GPSACCESS_ON"; binary receiver packets match as "PSGG83" or
  // "PSGG43". It lets `skip` matching lines pass first, then fires `count`
  // times (count < 0: for ever; 0: never). Faults are tried in the order added.
  struct Fault {
    std::string match;
    FaultKind kind = FaultKind::kNoReply;
    int count = 1;
    int skip = 0;
    int ms = 0;
    int arg = -1;
    std::string text;

    static Fault NoReply(std::string match, int count = 1);
    static Fault Delay(std::string match, int ms, int count = 1);
    static Fault Error(std::string match, int count = 1);
    static Fault Nok(std::string match, int count = 1);
    static Fault FatalWord(std::string match, std::string word, int count = 1);
    static Fault BadValue(std::string match, std::string value = "ZZ", int count = 1);
    static Fault MissingLines(int lines = 1, int count = 1);
    static Fault ExtraLines(int lines = 1, int count = 1);
    static Fault BadChecksum(std::string match = "+read", int line = 0, int count = 1);
    static Fault Garbage(std::string match, std::string bytes = std::string("\x00\xFF", 2),
                         int at = -1, int count = 1);
    static Fault CloseMidReply(std::string match, int bytes = -1);
    static Fault Replace(std::string match, std::string reply, int count = 1);
    // A reply that arrives in two parts, as on a line that stalls: "servpswd>BOOK", a
    // pause, then "1234" and the rest.
    static Fault PauseInReply(std::string match, std::string after, int ms, int count = 1);
  };

  // One history point, in the units the record carries.
  struct HistoryPoint {
    int32_t latitude = 0;     // ddmm.mmmmm x 100000; negative: south
    int32_t longitude = 0;    // dddmm.mmmmm x 100000; negative: west
    int day = 1, month = 1, year = 12;       // two-digit year
    int hour = 0, minute = 0, second = 0;    // UTC
    int32_t speed = 0;        // thousandths of a knot
    uint16_t analog1 = 0, analog2 = 0;
    uint16_t voltage = 0;     // 54-character records only
    uint8_t state = 0x3F;     // input and power bits as the record carries them
    uint8_t key = 0;          // one hex digit
    uint8_t kind = 1;         // 1 by time, 2 by shift, 3 by event
  };

  struct ReceivedLine {
    std::string text;     // the bytes without the line end (a packet: all its bytes)
    std::string ending;   // the line-end bytes that followed ("\r\n", "\r", "\r\r\n", ...)
    std::chrono::steady_clock::time_point time;  // when the line was complete
    int64_t ms = 0;       // milliseconds since Start()
    bool binary = false;  // a "PSGG" receiver packet
    LineMode mode = LineMode::kPanel;  // who took it
  };

  // The receiver's parameters exchanged with "PSGG" packets.
  struct GpsReceiverSettings {
    uint32_t gdopTimes10 = 50;
    uint32_t elevation = 5;
    uint32_t extrapolationTime = 5;
    uint32_t extrapolationOn = 0;
    uint32_t dynamicFilter = 0;
  };

  VirtualPanel();   // opens the pty pair; throws std::runtime_error without one
  ~VirtualPanel();  // stops the panel thread
  VirtualPanel(const VirtualPanel&) = delete;
  VirtualPanel& operator=(const VirtualPanel&) = delete;

  void Start();
  void Stop();
  bool Running() const;  // false after Stop() or once the line was closed
  const std::string& DevicePath() const;

  // ---- identification
  // Also sets the history family derived from the version the way the
  // configuration program derives it (see SetHistoryFamily).
  void SetVersion(const std::string& text);        // default "REV 07.502.146"
  std::string Version() const;
  void SetBootVersion(const std::string& text);    // default "BootLdr 01.02"
  void SetImei(const std::string& imei);           // "imei", default "356938035643809"
  void SetTypePan(const std::string& code);        // "typepan", default "3A"
  void SetRtvFunc(const std::string& value);       // "rtvfunc", default "00"

  // ---- stored values, by word as sent (with its index: "ing3", "keyread0")
  void SetValue(const std::string& word, const std::string& value);
  std::string Value(const std::string& word) const;  // "" for an unknown word
  void SetRawValue(const std::string& word, const std::string& cp1251);
  std::string RawValue(const std::string& word) const;
  std::map<std::string, std::string> Values() const;  // raw, every word
  void SetMasterKey(const std::string& key);         // default "0000"
  std::string MasterKey() const;
  // Lines accepted as writes, in order ("+word<argument>" without the plus).
  std::vector<std::string> Writes() const;

  void SetLayout(const ReplyLayout& layout);
  ReplyLayout Layout() const;

  // ---- history ring
  // Family 130 and above: 54-character records, 65504 slots; below: 50 and
  // 65520. Changing between the two empties the ring.
  void SetHistoryFamily(uint16_t family);
  uint16_t HistoryFamily() const;
  int RecordLength() const;  // 54 or 50
  int RingSize() const;      // 65504 or 65520
  void ClearHistory();       // every slot empty, pointer 0
  // Writes `count` generated records (GeneratedPoint(0), (1), ...) from the
  // current pointer on, wrapping at the ring's end: count >= RingSize() leaves
  // a wrapped ring whose pointer is count % RingSize() past the start.
  void FillHistory(int count);
  void AppendRecord(const HistoryPoint& point);  // at the pointer, which moves on
  void SetWritePointer(int index);
  int WritePointer() const;
  bool Wrapped() const;  // the ring has come round: its last slot is written
  std::string RecordText(int index) const;  // the slot's text, checksum included
  std::string RecordLine(int index) const;  // "iiii>text" as "+read" sends it
  void SetRecordText(int index, const std::string& text);  // taken as it stands
  std::vector<std::string> RecordTexts() const;            // every slot in order

  static std::string EncodeRecord(int index, const HistoryPoint& point, int length);
  static uint8_t RecordChecksum(int index, std::string_view textWithoutChecksum);
  static std::string EmptyRecord(uint16_t family);
  static HistoryPoint GeneratedPoint(int n);  // deterministic, varied, valid

  // ---- boot loader
  void SetBootLoaderMode(bool on);
  bool InBootLoader() const;
  std::vector<uint8_t> Flash() const;  // erased bytes are 0xFF, up to the last written
  int BlocksStored() const;            // distinct blocks since the last erase
  int Erases() const;
  bool UpdateCompleted() const;        // "EE" with the right sums was accepted
  // After k more acknowledged blocks the panel falls silent (stays in the boot
  // loader, answers nothing) until called again with -1.
  void SetBootStopAfterBlocks(int k);
  // As if the line broke just after the panel took a block: after k more
  // acknowledged blocks the next one is stored but its acknowledgement is
  // lost, and the panel falls silent until SetBootStopAfterBlocks(-1).
  void SetBootCutAfterBlocks(int k);
  // How often each block (by its number) was stored since the last erase;
  // a block sent again after an interruption counts twice.
  std::map<int, int> BlockStoreCounts() const;
  // Rows (16 bytes) of the blocks stored more than once since the last erase,
  // counted once per repeat.
  int RowsStoredAgain() const;
  // The version the panel reports after a completed update ("" keeps it).
  void SetVersionAfterUpdate(const std::string& text);

  // ---- GPS receiver and position
  bool GpsAccess() const;
  GpsReceiverSettings ReceiverSettings() const;
  void SetReceiverSettings(const GpsReceiverSettings& s);
  int ReceiverWrites() const;  // write packets taken with a right checksum
  void SetPgpsSentence(const std::string& sentence);
  std::string PgpsSentence() const;
  // Switches the stored sentence between a valid ("A") and a void ("V") fix.
  void SetPgpsValid(bool valid);
  // "$GPRMC,...*hh" for the point's position and time.
  static std::string MakeRmc(const HistoryPoint& point, bool valid);

  // ---- GSM modem in front of the panel
  void SetModemMode(bool on);  // on: starts in the modem's command mode
  bool ModemMode() const;
  LineMode Mode() const;
  // The first `queriesBefore` "AT+CREG?" answer "not registered".
  void SetRegistration(Registration r, int queriesBefore = 0);
  void SetDialResult(const std::string& text);  // default "CONNECT 9600"
  void SetDialDelayMs(int ms);
  void SetModemEcho(bool on);                   // default on
  // A modem that goes silent once it has dialled: "ATD" and every line after
  // it go unanswered (the hang-up included) until called again with false.
  void SetSilentAfterDial(bool on);
  std::string DialledNumber() const;
  bool CallConnected() const;
  void DropCall();  // "NO CARRIER" from the modem, back to command mode

  // ---- cable
  // "AT+CMGDA" sent delayMs after Start(), then every repeatMs (0: once)
  // until the first line arrives.
  void SetReadinessText(bool on, int delayMs = 0, int repeatMs = 0);
  void SendReadinessText();  // now, once
  bool CableSession() const;

  // ---- faults
  void AddFault(const Fault& fault);
  void ClearFaults();

  // ---- line
  void SetPacing(const Pacing& pacing);
  Pacing GetPacing() const;
  void SendRaw(const std::string& bytes);  // unsolicited bytes onto the line
  // The client sees a hang-up. Returns once the line is closed: nothing sent
  // after it is answered.
  void CloseLine();

  // ---- recorder
  std::vector<ReceivedLine> Received() const;
  std::string ReceivedBytes() const;  // every byte, in order
  uint64_t SentByteCount() const;     // every byte the panel (or its modem) put on the line
  void ClearReceived();
  // Waits until a line starting with `prefix` is received at index >= from.
  bool WaitForLine(const std::string& prefix, std::chrono::milliseconds timeout,
                   size_t from = 0) const;

 private:
  friend class PanelEngine;
  struct State;
  std::unique_ptr<PtyPair> pty_;
  std::unique_ptr<State> s_;
  std::thread thread_;
  int wakeRead_ = -1, wakeWrite_ = -1;
  std::string devicePath_;

  void Run();
};
