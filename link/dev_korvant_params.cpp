// TDevKorvant: the panel's parameter words. Rows that read and write alike are
// one table line each; the words with rules of their own follow the table.
#include <cstdio>

#include "link/dev_korvant.h"
#include "link/dev_korvant_codec.h"

using korcodec::HexDigits;
using korcodec::ParseDec;
using korcodec::ParseHex;

namespace {

std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

std::string IndexDigit(int index) { return HexDigits(index, 1); }

// The seven-flag mask: flag i is bit FlagMask(i); bit 7 is never set.
int MaskValue(const TFlags7& flags) {
  int sum = 0;
  for (int i = 1; i <= 7; ++i)
    if (flags[static_cast<size_t>(i - 1)]) sum += TDevKorvant::FlagMask(i);
  return sum;
}

void SetFromMask(TFlags7& flags, int32_t mask) {
  for (int i = 1; i <= 7; ++i)
    flags[static_cast<size_t>(i - 1)] = (mask & TDevKorvant::FlagMask(i)) != 0;
}

}  // namespace

// ---- value decodings ----

bool TDevKorvant::ReadText(const std::string& word, std::string& value) {
  std::string v;
  if (!ReadSetting(word, v)) return false;
  value = v;
  return true;
}

bool TDevKorvant::ReadHex(const std::string& word, int32_t& value) {
  return ReadIntSetting(word, value, true);
}

bool TDevKorvant::ReadDec(const std::string& word, int32_t& value) {
  return ReadIntSetting(word, value, false);
}

// "00" is True, "FF" in any case False, anything else does not decode.
bool TDevKorvant::ReadFlag(const std::string& word, bool& flag) {
  std::string v;
  if (!ReadSetting(word, v)) return false;
  if (v == "00") {
    flag = true;
    return true;
  }
  if (Upper(v) == "FF") {
    flag = false;
    return true;
  }
  return false;
}

// 255 is True, 0 False, any other number does not decode.
bool TDevKorvant::ReadReversedFlag(const std::string& word, bool& flag) {
  int32_t n;
  if (!ReadHex(word, n)) return false;
  if (n != 0 && n != 255) return false;
  flag = n == 255;
  return true;
}

bool TDevKorvant::ReadZeroIsTrue(const std::string& word, bool& flag) {
  int32_t n;
  if (!ReadHex(word, n)) return false;
  flag = n == 0;
  return true;
}

bool TDevKorvant::ReadMask(const std::string& word, TFlags7& flags) {
  int32_t n;
  if (!ReadHex(word, n)) return false;
  SetFromMask(flags, n);
  return true;
}

// A port that is no number reads as 0; that is a success only for an empty
// value (the writers send port 0 as a blank).
bool TDevKorvant::ReadPort(const std::string& word, int32_t& value) {
  std::string v;
  if (!ReadSetting(word, v)) return false;
  int32_t n;
  if (ParseDec(v, n)) {
    value = n;
    return true;
  }
  value = 0;
  return v.empty();
}

// ---- argument encodings ----

bool TDevKorvant::WriteText(const std::string& word, const std::string& text) {
  return WriteSetting(word + text);
}

bool TDevKorvant::WriteHex(const std::string& word, int32_t value, int digits) {
  return WriteSetting(word + HexDigits(value, digits));
}

bool TDevKorvant::WriteFlag(const std::string& word, bool flag) {
  return WriteSetting(word + (flag ? "00" : "FF"));
}

bool TDevKorvant::WriteReversedFlag(const std::string& word, bool flag) {
  return WriteSetting(word + (flag ? "FF" : "00"));
}

bool TDevKorvant::WriteMask(const std::string& word, const TFlags7& flags) {
  return WriteHex(word, MaskValue(flags), 2);
}

bool TDevKorvant::WritePort(const std::string& word, int32_t value) {
  return WriteSetting(word + (value == 0 ? std::string(" ") : std::to_string(value)));
}

// ---- the table ----
// Each line defines ReadName and/or WriteName for one word with the decoding
// and encoding its shape names.

#define KOR_READ(Name, word, Reader, T) \
  bool TDevKorvant::Read##Name(T& v) { return Reader(word, v); }
#define KOR_WRITE(Name, word, Writer, T) \
  bool TDevKorvant::Write##Name(T v) { return Writer(word, v); }
#define KOR_WRITE_HEX(Name, word, digits) \
  bool TDevKorvant::Write##Name(int32_t v) { return WriteHex(word, v, digits); }

#define KOR_TEXT(Name, word)                        \
  KOR_READ(Name, word, ReadText, std::string)       \
  KOR_WRITE(Name, word, WriteText, const std::string&)
#define KOR_HEX(Name, word, digits)  \
  KOR_READ(Name, word, ReadHex, int32_t) \
  KOR_WRITE_HEX(Name, word, digits)
#define KOR_FLAG(Name, word)          \
  KOR_READ(Name, word, ReadFlag, bool) \
  KOR_WRITE(Name, word, WriteFlag, bool)
#define KOR_ZERO_FLAG(Name, word)           \
  KOR_READ(Name, word, ReadZeroIsTrue, bool) \
  KOR_WRITE(Name, word, WriteFlag, bool)
#define KOR_REV_FLAG(Name, word)              \
  KOR_READ(Name, word, ReadReversedFlag, bool) \
  KOR_WRITE(Name, word, WriteReversedFlag, bool)
#define KOR_MASK(Name, word)             \
  KOR_READ(Name, word, ReadMask, TFlags7) \
  KOR_WRITE(Name, word, WriteMask, const TFlags7&)
#define KOR_PORT(Name, word)             \
  KOR_READ(Name, word, ReadPort, int32_t) \
  KOR_WRITE(Name, word, WritePort, int32_t)

// identification
KOR_READ(Imei, "imei", ReadText, std::string)
KOR_READ(TypePan, "typepan", ReadText, std::string)
KOR_READ(RtvFunc, "rtvfunc", ReadText, std::string)

// common settings
KOR_READ(Object, "object", ReadDec, int32_t)
KOR_HEX(Latitude, "latit", 4)
KOR_HEX(Longitude, "longit", 4)
KOR_HEX(TimeFix, "timefix", 2)
KOR_FLAG(Turn, "turn")
KOR_FLAG(QSafe, "qsafe")
KOR_FLAG(SafeModOff, "safemodoff")
KOR_HEX(TimeGps, "timegps", 2)
KOR_HEX(SafeModOn, "safemodon", 2)
KOR_REV_FLAG(USupp, "usupp")
KOR_REV_FLAG(GlonassEnabled, "glonena")

// GPS receiver
KOR_READ(TunFix, "tunfix", ReadHex, int32_t)
KOR_WRITE(TunFix, "tunfix", WriteText, const std::string&)
KOR_ZERO_FLAG(TSource, "tsource")
KOR_WRITE(GlTune, "gltune", WriteText, const std::string&)

// GPRS
KOR_ZERO_FLAG(GprsEnabled, "gprsena")
KOR_READ(Cashback, "cashback", ReadZeroIsTrue, bool)
KOR_TEXT(GPhone, "gphone")
KOR_TEXT(GPhone1, "gphon1")
KOR_TEXT(GApn, "GAPN")
KOR_TEXT(GApn1, "GAP1")
KOR_TEXT(GprsName, "gprsname")
KOR_TEXT(GprsName1, "gprsnam1")
KOR_TEXT(GprsPassword, "gprspswd")
KOR_TEXT(GprsPassword1, "gprspsw1")
KOR_TEXT(IpAddress, "IPadr")
KOR_TEXT(IpAddress1, "IPad1")
KOR_PORT(IpPort, "IPport")
KOR_PORT(IpPort1, "IPpor1")
KOR_TEXT(ServPassword, "servpswd")
KOR_HEX(TimeGpRes, "timegpres", 2)
KOR_TEXT(MainDns0, "maindns0")
KOR_TEXT(MainDns1, "maindns1")
KOR_TEXT(AltDns0, "altdns0")
KOR_TEXT(AltDns1, "altdns1")

// events, inputs and outputs
KOR_MASK(ZAct, "zact")
KOR_MASK(ZRen, "zren")
KOR_MASK(FlagAct, "flagact")
KOR_TEXT(AlPhone, "alphon")
KOR_TEXT(Reg6Set, "reg6set")
KOR_TEXT(Reg7Set, "reg7set")
KOR_HEX(FeedTime, "feedtime", 2)
KOR_HEX(FeedPause, "feedpause", 2)
KOR_HEX(Ident4Time, "ident4time", 2)
KOR_TEXT(Init5Mode, "init5regim")
KOR_TEXT(BSettings, "bsettings")
KOR_TEXT(SensFlow, "sensflow")
KOR_TEXT(FreqSens, "freqsens")
KOR_TEXT(AlgFuel, "algfuel")
KOR_TEXT(DiSound, "disound")
KOR_READ(RtvMode, "rtvregim", ReadText, std::string)

// engineering numbers and dispatcher link
KOR_WRITE(IngEnabled, "enaing", WriteFlag, bool)
KOR_READ(Disp, "disp", ReadText, std::string)
KOR_WRITE_HEX(Disp, "disp", 2)

// Touch Memory keys
KOR_ZERO_FLAG(TouchOn, "touchon")
KOR_WRITE(IdTm, "idtm", WriteFlag, bool)
KOR_READ(KeySafe, "keysafe", ReadText, std::string)

// history pointer setting
KOR_TEXT(NsPoint, "nspoint")

// ---- words with rules of their own ----

bool TDevKorvant::WriteObject(int32_t value) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "%.4d", value);
  return WriteSetting(std::string("object") + buf);
}

int32_t TDevKorvant::ReadDoubleGps() {
  int32_t n;
  return ReadHex("doublgps", n) ? n : -1;
}

bool TDevKorvant::WriteDoubleGps() { return WriteSetting("doublgpsFF"); }

// The panel takes only "+cashback00"; the flag is not sent.
bool TDevKorvant::WriteCashback(bool) { return WriteSetting("cashback00"); }

// Mask in the first two digits, work mode - 1 in the next two.
bool TDevKorvant::ReadFlagRen(TFlags7& flags, int32_t& mode) {
  std::string v;
  if (!ReadSetting("flagren", v)) return false;
  int32_t mask, m;
  if (v.size() < 4 || !ParseHex(std::string_view(v).substr(0, 2), mask) ||
      !ParseHex(std::string_view(v).substr(2, 2), m))
    return false;
  SetFromMask(flags, mask);
  mode = m + 1;
  return true;
}

bool TDevKorvant::WriteFlagRen(const TFlags7& flags, int32_t mode) {
  return WriteSetting("flagren" + HexDigits(MaskValue(flags), 2) + HexDigits(mode - 1, 2));
}

int32_t TDevKorvant::ReadFlagRenMode() {
  TFlags7 flags{};
  int32_t mode;
  return ReadFlagRen(flags, mode) ? mode : 255;
}

bool TDevKorvant::ReadAlPhoneItem(std::string& value, int index) {
  return ReadText("alphon" + IndexDigit(index), value);
}

bool TDevKorvant::WriteAlPhoneItem(const std::string& text, int index) {
  return WriteText("alphon" + IndexDigit(index), text);
}

// Three bits per phone: code 1..3 is mode 1..3, 7 is mode 0 (number not used),
// other codes leave the mode alone. Bits 6 and 7 clear: AND link.
bool TDevKorvant::ReadAlLogic(uint8_t& mode1, uint8_t& mode2, bool& andLogic) {
  int32_t n;
  if (!ReadHex("allogic", n)) return false;
  auto apply = [](int code, uint8_t& mode) {
    if (code >= 1 && code <= 3) mode = static_cast<uint8_t>(code);
    else if (code == 7) mode = 0;
  };
  apply(n & 7, mode1);
  apply((n >> 3) & 7, mode2);
  andLogic = (n & 0xC0) == 0;
  return true;
}

bool TDevKorvant::WriteAlLogic(uint8_t mode1, uint8_t mode2, bool andLogic) {
  auto code = [](uint8_t mode) { return mode == 0 ? 7 : mode <= 3 ? mode : 0; };
  int v = code(mode1) + 8 * code(mode2) + (andLogic ? 0 : 192);
  return WriteHex("allogic", v, 2);
}

bool TDevKorvant::ReadOuts(bool& out1, bool& out2) {
  int32_t n;
  if (!ReadHex("OUTS", n)) return false;
  out1 = (n & 1) != 0;
  out2 = (n & 2) != 0;
  return true;
}

bool TDevKorvant::WriteOuts(bool out1, bool out2) {
  return WriteHex("OUTS", (out1 ? 1 : 0) + 2 * (out2 ? 1 : 0), 2);
}

namespace {
// Key fob alarm input codes: "FF" with the input's bit of the state byte cleared.
constexpr const char* kRtvCodes[6] = {"FB", "FE", "F7", "FD", "EF", "DF"};
}  // namespace

bool TDevKorvant::ReadRtvFlag(int32_t& input) {
  if (FNewFlag) return false;  // new-line panels do not know the read
  std::string v;
  if (!ReadSetting("rtvflag", v)) return false;
  input = 0;
  for (int i = 0; i < 6; ++i)
    if (v == kRtvCodes[i]) input = i + 1;
  return true;
}

bool TDevKorvant::WriteRtvFlag(int32_t input) {
  return WriteSetting(std::string("rtvflag") +
                      (input >= 1 && input <= 6 ? kRtvCodes[input - 1] : "FF"));
}

bool TDevKorvant::SendRtvModeCode(const std::string& code, std::string& value) {
  return ReadText("rtvregim" + code, value);
}

// Two bits per item: bit 2k triggered, bit 2k + 1 restored.
bool TDevKorvant::ReadMFlag(TFlags8& triggered, TFlags8& restored) {
  std::string v;
  if (!SendCommandExpect("MFLAG", v, FTimeouts.MFlagMs, true, "OKOK")) return false;
  int32_t n;
  if (!ParseHex(v, n)) return false;
  const uint32_t bits = static_cast<uint32_t>(n);
  for (int k = 0; k < 8; ++k) {
    triggered[k] = (bits >> (2 * k)) & 1u;
    restored[k] = (bits >> (2 * k + 1)) & 1u;
  }
  return true;
}

bool TDevKorvant::ResetMFlag() { return WriteSetting("mflag"); }

// 0 is on, 255 off; another number is accepted and changes nothing.
bool TDevKorvant::ReadIngEnabled(bool& flag) {
  int32_t n;
  if (!ReadHex("enaing", n)) return false;
  if (n == 0) flag = true;
  else if (n == 255) flag = false;
  return true;
}

bool TDevKorvant::ReadIngNumber(int index, std::string& value) {
  return ReadText("ing" + IndexDigit(index), value);
}

// An empty number goes out as one blank, so that the line is not a read.
bool TDevKorvant::WriteIngNumber(int index, const std::string& text) {
  return WriteText("ing" + IndexDigit(index), text.empty() ? std::string(" ") : text);
}

bool TDevKorvant::ReadIdTm(bool& flag) {
  flag = false;
  std::string v;
  if (!ReadSetting("idtm", v)) return false;
  flag = v.find("00") != std::string::npos;
  return true;
}

bool TDevKorvant::ReadKey(std::string& value, int index) {
  return ReadText("keyread" + IndexDigit(index), value);
}

bool TDevKorvant::WriteKeySafe(const std::string& text, int index) {
  return WriteText("keysafe" + IndexDigit(index), text);
}
