#pragma once
// TDevKorvant: the panel's command set over a modem worker.
//
// Every line goes out through TModemWorker::SendAndWait. Settings commands are
// "+" + word (+ argument); replies end with "OK" and a read's value is the text
// after the first ">" to the end of its line (link/panel_reply.h), so a value
// may hold the letters "OK" itself. Operations return True when the
// exchange succeeded and the value decoded; a failed one leaves its outputs as
// they were. TModemException (fatal modem words, a third "error" in a row) and
// every exception from below pass through unchanged, and ReadVersion raises it
// itself when "+v" gets no reply.
//
// Values and arguments of the password words and the master key line are
// masked in the log ("+servpswd********"); what goes over the line is not.
//
// One thread at a time; no lock.
#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "link/history_record.h"

class TModemWorker;

// Seven flags, flag 1 first: inputs 1 to 6 and the main power supply.
using TFlags7 = std::array<bool, 7>;
// Eight event flag items, item 1 first (ReadMFlag).
using TFlags8 = std::array<bool, 8>;
// Record lines "IIII>record" as a range read or the cache hands them back.
using TRecordLines = std::vector<std::string>;

// Time-outs of the command set in milliseconds. The product uses the defaults;
// tests shorten them through TDevKorvant::SetTimeouts.
struct TDevKorvantTimeouts {
  int CableConnectMs = 6000;
  int CableDisconnectMs = 1500;
  int SettingMs = 4500;        // ReadSetting, WriteSetting, ReadVersion, ReadPoint
  int ShortMs = 2500;          // SendCommandShort
  int MediumMs = 15000;        // SendCommandMedium
  int LongMs = 60000;          // SendCommandLong
  int MFlagMs = 2000;          // "+MFLAG" (one try, expects "OKOK")
  int EraseMs = 40000;         // "+erase"
  int RangePerRecordMs = 1000; // "+read": per record asked ...
  int RangeMinMs = 2500;       // ... but at least this
};

class TDevKorvant {
 public:
  explicit TDevKorvant(TModemWorker* modem);  // modem is not owned
  ~TDevKorvant();
  TDevKorvant(const TDevKorvant&) = delete;
  TDevKorvant& operator=(const TDevKorvant&) = delete;

  // State the controller sets after the version read.
  uint16_t FFamilyCode = 0;  // protocol family code: 0, 46, 103, ... 502
  uint8_t FNewFlag = 0;      // 1 for firmware minor 500 or more
  int32_t HistoryPointer() const { return FHistoryPointer; }

  void SetTimeouts(const TDevKorvantTimeouts& t) { FTimeouts = t; }
  const TDevKorvantTimeouts& Timeouts() const { return FTimeouts; }

  // ---- generic operations ----
  bool CableConnect();     // "CABLE CONNECT", 3 tries
  bool CableDisconnect();  // "CABLE DISCONNECT", 3 tries
  // On success Value is the extracted value; after a failure it holds what the
  // last try received.
  bool ReadSetting(const std::string& word, std::string& value);
  bool WriteSetting(const std::string& text);
  bool SendCommand(const std::string& word, std::string& reply, int timeoutMs, bool parse);
  bool SendCommandExpect(const std::string& word, std::string& reply, int timeoutMs,
                         bool parse, const std::string& expected);
  bool SendCommandShort(const std::string& word, std::string& reply, bool logIt);
  bool SendCommandMedium(const std::string& word, std::string& reply, bool logIt);
  bool SendCommandLong(const std::string& word, std::string& reply, bool logIt);
  bool SendRawCommand(const std::string& text, int timeoutMs);
  bool SendRawCommandReply(const std::string& text, std::string& reply, int timeoutMs);
  // Raises TModemException (strstr18) when "+v" gets no reply; True otherwise.
  bool ReadVersion(std::string& value);
  static bool IsVersionSupported(const std::string& version);
  bool ReadIntSetting(const std::string& word, int32_t& value, bool isHex);
  bool WriteHexSetting(const std::string& word, int32_t value, const std::string& suffix,
                       int digits);
  static int FlagMask(int flag);
  static std::string CommandPrefix(const std::string& word);
  // The value of a read reply that ended with "OK" (or with `expected`).
  static std::string ExtractValue(const std::string& reply);
  static std::string ExtractValue(const std::string& reply, const std::string& expected);

  // ---- identification ----
  bool ReadImei(std::string& value);
  bool ReadTypePan(std::string& value);
  bool ReadRtvFunc(std::string& value);

  // ---- common settings ----
  bool ReadObject(int32_t& value);
  bool WriteObject(int32_t value);
  bool ReadLatitude(int32_t& value);
  bool WriteLatitude(int32_t value);
  bool ReadLongitude(int32_t& value);
  bool WriteLongitude(int32_t value);
  bool ReadTimeFix(int32_t& value);
  bool WriteTimeFix(int32_t value);
  bool ReadTurn(bool& flag);
  bool WriteTurn(bool flag);
  bool ReadQSafe(bool& flag);
  bool WriteQSafe(bool flag);
  bool ReadSafeModOff(bool& flag);
  bool WriteSafeModOff(bool flag);
  bool ReadTimeGps(int32_t& value);
  bool WriteTimeGps(int32_t value);
  bool ReadSafeModOn(int32_t& value);
  bool WriteSafeModOn(int32_t value);
  bool ReadUSupp(bool& flag);  // True 12 V ("FF"), False 24 V ("00")
  bool WriteUSupp(bool flag);
  bool ReadGlonassEnabled(bool& flag);
  bool WriteGlonassEnabled(bool flag);
  int32_t ReadDoubleGps();  // the hex value, -1 on failure
  bool WriteDoubleGps();    // "+doublgpsFF"

  // ---- GPS receiver ----
  bool ReadTunFix(int32_t& value);
  bool WriteTunFix(const std::string& text);
  bool ReadTSource(bool& flag);
  bool WriteTSource(bool flag);
  bool WriteGlTune(const std::string& text);

  // ---- GPRS ----
  bool ReadGprsEnabled(bool& flag);
  bool WriteGprsEnabled(bool flag);
  bool ReadCashback(bool& flag);
  bool WriteCashback(bool flag);  // always "+cashback00"
  bool ReadGPhone(std::string& value);
  bool WriteGPhone(const std::string& text);
  bool ReadGPhone1(std::string& value);
  bool WriteGPhone1(const std::string& text);
  bool ReadGApn(std::string& value);
  bool WriteGApn(const std::string& text);
  bool ReadGApn1(std::string& value);
  bool WriteGApn1(const std::string& text);
  bool ReadGprsName(std::string& value);
  bool WriteGprsName(const std::string& text);
  bool ReadGprsName1(std::string& value);
  bool WriteGprsName1(const std::string& text);
  bool ReadGprsPassword(std::string& value);
  bool WriteGprsPassword(const std::string& text);
  bool ReadGprsPassword1(std::string& value);
  bool WriteGprsPassword1(const std::string& text);
  bool ReadIpAddress(std::string& value);
  bool WriteIpAddress(const std::string& text);
  bool ReadIpAddress1(std::string& value);
  bool WriteIpAddress1(const std::string& text);
  bool ReadIpPort(int32_t& value);
  bool WriteIpPort(int32_t value);
  bool ReadIpPort1(int32_t& value);
  bool WriteIpPort1(int32_t value);
  bool ReadServPassword(std::string& value);
  bool WriteServPassword(const std::string& text);
  bool ReadTimeGpRes(int32_t& value);
  bool WriteTimeGpRes(int32_t value);
  bool ReadMainDns0(std::string& value);
  bool WriteMainDns0(const std::string& text);
  bool ReadMainDns1(std::string& value);
  bool WriteMainDns1(const std::string& text);
  bool ReadAltDns0(std::string& value);
  bool WriteAltDns0(const std::string& text);
  bool ReadAltDns1(std::string& value);
  bool WriteAltDns1(const std::string& text);

  // ---- events, inputs and outputs ----
  bool ReadZAct(TFlags7& flags);
  bool WriteZAct(const TFlags7& flags);
  bool ReadZRen(TFlags7& flags);
  bool WriteZRen(const TFlags7& flags);
  bool ReadFlagAct(TFlags7& flags);
  bool WriteFlagAct(const TFlags7& flags);
  bool ReadFlagRen(TFlags7& flags, int32_t& mode);  // mode 1..7
  bool WriteFlagRen(const TFlags7& flags, int32_t mode);
  int32_t ReadFlagRenMode();  // work mode, 255 on failure
  bool ReadAlPhone(std::string& value);
  bool WriteAlPhone(const std::string& text);
  bool ReadAlPhoneItem(std::string& value, int index);
  bool WriteAlPhoneItem(const std::string& text, int index);
  bool ReadAlLogic(uint8_t& mode1, uint8_t& mode2, bool& andLogic);
  bool WriteAlLogic(uint8_t mode1, uint8_t mode2, bool andLogic);
  bool ReadOuts(bool& out1, bool& out2);
  bool WriteOuts(bool out1, bool out2);
  bool ReadReg6Set(std::string& value);
  bool WriteReg6Set(const std::string& text);
  bool ReadReg7Set(std::string& value);
  bool WriteReg7Set(const std::string& text);
  bool ReadFeedTime(int32_t& value);
  bool WriteFeedTime(int32_t value);
  bool ReadFeedPause(int32_t& value);
  bool WriteFeedPause(int32_t value);
  bool ReadIdent4Time(int32_t& value);
  bool WriteIdent4Time(int32_t value);
  bool ReadInit5Mode(std::string& value);
  bool WriteInit5Mode(const std::string& text);
  bool ReadBSettings(std::string& value);
  bool WriteBSettings(const std::string& text);
  bool ReadSensFlow(std::string& value);
  bool WriteSensFlow(const std::string& text);
  bool ReadFreqSens(std::string& value);
  bool WriteFreqSens(const std::string& text);
  bool ReadAlgFuel(std::string& value);
  bool WriteAlgFuel(const std::string& text);
  bool ReadDiSound(std::string& value);
  bool WriteDiSound(const std::string& text);
  bool ReadRtvFlag(int32_t& input);  // 1..6, 0 none; never sent on new-line panels
  bool WriteRtvFlag(int32_t input);
  bool ReadRtvMode(std::string& value);
  bool SendRtvModeCode(const std::string& code, std::string& value);

  // ---- event flags ----
  bool ReadMFlag(TFlags8& triggered, TFlags8& restored);
  bool ResetMFlag();

  // ---- engineering numbers and dispatcher link ----
  bool ReadIngEnabled(bool& flag);
  bool WriteIngEnabled(bool flag);
  bool ReadIngNumber(int index, std::string& value);
  bool WriteIngNumber(int index, const std::string& text);
  bool ReadDisp(std::string& value);
  bool WriteDisp(int32_t value);

  // ---- Touch Memory keys ----
  bool ReadTouchOn(bool& flag);
  bool WriteTouchOn(bool flag);
  bool ReadIdTm(bool& flag);  // flag is False after a failed exchange
  bool WriteIdTm(bool flag);
  bool ReadKey(std::string& value, int index);
  bool ReadKeySafe(std::string& value);
  bool WriteKeySafe(const std::string& text, int index);

  // ---- history ----
  bool ReadNsPoint(std::string& value);
  bool WriteNsPoint(const std::string& text);

  static int MaxRecordIndex(uint16_t family) { return ::MaxRecordIndex(family); }
  static void EmptyRecord(uint16_t family, std::string& text) { text = ::EmptyRecord(family); }
  bool ReadPoint(int32_t& pointer);
  // "+read" + first + last (four hex digits each); List gets the reply's lines,
  // which are also appended to the record cache unchecked.
  bool ReadRecordRange(int first, int last, TRecordLines& list);
  // Count record lines from First in index order, across the ring's end, asking
  // the panel only for the runs of indexes the cache lacks.
  bool ReadRecords(int first, int count, TRecordLines& list);
  // Position is the cache slot of the first line named with the index.
  bool FindCachedRecord(uint16_t index, int& position) const;
  void DropCachedRecord(uint16_t index);
  bool EraseHistory();
  static bool RecordChecksumOk(uint16_t index, std::string_view record) {
    return ::RecordChecksumOk(index, record);
  }
  static bool ParseRecord48(std::string_view record, THistoryRecord& rec) {
    return ::ParseRecord48(record, rec);
  }
  static bool ParseRecord52(std::string_view record, THistoryRecord& rec) {
    return ::ParseRecord52(record, rec);
  }

  // The time-out of one "+read" try for the range First..Last.
  int RangeReadTimeoutMs(int first, int last) const;
  // The record cache's live lines in order, and the line at a cache slot.
  TRecordLines RecordCacheLines() const;
  size_t RecordCacheCount() const { return FCacheLive; }
  const std::string& CachedLine(int position) const;

 private:
  // One exchange through the modem worker; lines of the password words are
  // logged masked.
  bool Exchange(const std::string& line, std::string& reply, const std::string& expected,
                int tries, int timeoutMs, bool logIt);

  // Generic readers and writers behind the command table.
  bool ReadText(const std::string& word, std::string& value);
  bool ReadHex(const std::string& word, int32_t& value);
  bool ReadDec(const std::string& word, int32_t& value);
  bool ReadFlag(const std::string& word, bool& flag);
  bool ReadReversedFlag(const std::string& word, bool& flag);
  bool ReadZeroIsTrue(const std::string& word, bool& flag);
  bool ReadMask(const std::string& word, TFlags7& flags);
  bool ReadPort(const std::string& word, int32_t& value);
  bool WriteText(const std::string& word, const std::string& text);
  bool WriteHex(const std::string& word, int32_t value, int digits);
  bool WriteFlag(const std::string& word, bool flag);
  bool WriteReversedFlag(const std::string& word, bool flag);
  bool WriteMask(const std::string& word, const TFlags7& flags);
  bool WritePort(const std::string& word, int32_t value);

  // Record cache: the lines in arrival order (dropped ones left as holes) and,
  // beside them, the slots of each index's lines so that a lookup does not scan.
  void CacheAppend(const std::string& line);
  void CacheClear();
  void CacheCompact();

  TModemWorker* FModem;
  TDevKorvantTimeouts FTimeouts;
  int32_t FHistoryPointer = 0;
  std::vector<std::string> FRecordCache;
  std::vector<bool> FCacheUsed;
  size_t FCacheLive = 0;
  // index -> cache slots holding a line of that name, oldest first
  std::unordered_map<uint16_t, std::vector<int>> FCacheIndex;
};
