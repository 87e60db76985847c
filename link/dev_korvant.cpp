// TDevKorvant: framing, the generic exchanges, value extraction and the
// version check. The parameter table is in dev_korvant_params.cpp, the
// history reads in history_reader.cpp.
#include "link/dev_korvant.h"

#include <cctype>
#include <string_view>

#include "link/dev_korvant_codec.h"
#include "link/firmware_version.h"
#include "link/log_secrets.h"
#include "link/modem_worker.h"
#include "link/panel_reply.h"
#include "link/shared_texts.h"

namespace {

// Tries for the setting words, the cable lines and the plain and raw commands; the short, medium,
// long and expect variants make one try each.
constexpr int kSettingTries = 3;

}  // namespace

TDevKorvant::TDevKorvant(TModemWorker* modem) : FModem(modem) {}

TDevKorvant::~TDevKorvant() = default;

bool TDevKorvant::Exchange(const std::string& line, std::string& reply,
                           const std::string& expected, int tries, int timeoutMs,
                           bool logIt) {
  // Masking applies only when logging is asked for. An empty secret word sends the line to the
  // worker unchanged, with the caller's tries and logging.
  std::string_view secret = logIt ? SecretWordOf(line) : std::string_view{};
  if (secret.empty())
    return FModem->SendAndWait(line, reply, expected, tries, timeoutMs, logIt);

  // Password lines: the worker exchanges them unlogged, one try at a time, and
  // each try is logged here as the worker would, with the secret masked.
  reply.clear();
  const std::string logged = HideArgument(line, secret);
  // With zero or fewer tries nothing is sent and the result is False with Reply empty. The abort
  // flag is checked before every try, so an abort ends the retries between tries.
  for (int i = 0; i < tries; ++i) {
    if (FModem->FAbort) return false;
    std::string r;
    bool ok;
    try {
      ok = FModem->SendAndWait(line, r, expected, 1, timeoutMs, false);
    } catch (...) {
      FModem->Log("#Modem<-: " + logged + "\r\n");
      throw;
    }
    FModem->Log("#Modem<-: " + logged + "\r\n");
    FModem->Log("@Modem->: " + HideValuesAfter(r, secret, kSecretMask));
    // Reply takes each completed try's text, so a failed call leaves what the last try received.
    reply = std::move(r);
    if (ok) return true;
  }
  return false;
}

bool TDevKorvant::CableConnect() {
  std::string reply;
  return Exchange("CABLE CONNECT", reply, "OK", kSettingTries, FTimeouts.CableConnectMs, true);
}

bool TDevKorvant::CableDisconnect() {
  std::string reply;
  return Exchange("CABLE DISCONNECT", reply, "OK", kSettingTries, FTimeouts.CableDisconnectMs,
                  true);
}

bool TDevKorvant::ReadSetting(const std::string& word, std::string& value) {
  value.clear();
  // Value doubles as the raw reply buffer; the value is extracted only after a successful
  // exchange.
  bool ok = Exchange(CommandPrefix(word), value, "OK", kSettingTries, FTimeouts.SettingMs, true);
  if (ok) value = ExtractValue(value);
  return ok;
}

bool TDevKorvant::WriteSetting(const std::string& text) {
  std::string reply;
  return Exchange(CommandPrefix(text), reply, "OK", kSettingTries, FTimeouts.SettingMs, true);
}

bool TDevKorvant::SendCommand(const std::string& word, std::string& reply, int timeoutMs,
                              bool parse) {
  bool ok = Exchange(CommandPrefix(word), reply, "OK", kSettingTries, timeoutMs, true);
  if (ok && parse) reply = ExtractValue(reply);
  return ok;
}

bool TDevKorvant::SendCommandExpect(const std::string& word, std::string& reply, int timeoutMs,
                                    bool parse, const std::string& expected) {
  // One try only, and ExtractValue gets the same terminator, so extraction looks for that
  // terminator rather than "OK".
  bool ok = Exchange(CommandPrefix(word), reply, expected, 1, timeoutMs, true);
  if (ok && parse) reply = ExtractValue(reply, expected);
  return ok;
}

bool TDevKorvant::SendCommandShort(const std::string& word, std::string& reply, bool logIt) {
  return Exchange(CommandPrefix(word), reply, "OK", 1, FTimeouts.ShortMs, logIt);
}

bool TDevKorvant::SendCommandMedium(const std::string& word, std::string& reply, bool logIt) {
  return Exchange(CommandPrefix(word), reply, "OK", 1, FTimeouts.MediumMs, logIt);
}

bool TDevKorvant::SendCommandLong(const std::string& word, std::string& reply, bool logIt) {
  return Exchange(CommandPrefix(word), reply, "OK", 1, FTimeouts.LongMs, logIt);
}

// The text goes out as given, with no "+" prefix, and the reply is dropped.
bool TDevKorvant::SendRawCommand(const std::string& text, int timeoutMs) {
  std::string reply;
  return Exchange(text, reply, "OK", kSettingTries, timeoutMs, true);
}

bool TDevKorvant::SendRawCommandReply(const std::string& text, std::string& reply,
                                      int timeoutMs) {
  return Exchange(text, reply, "OK", kSettingTries, timeoutMs, true);
}

bool TDevKorvant::ReadVersion(std::string& value) {
  std::string v;
  // A failed exchange raises instead of returning False, so this function only ever returns True;
  // Value is set only after success.
  if (!SendCommand("v", v, FTimeouts.SettingMs, true))
    throw TModemException(SharedTexts().strstr18);
  value = v;
  return true;
}

bool TDevKorvant::IsVersionSupported(const std::string& version) {
  // Needs both the "REV 07" mark and a decimal major number of at least kOldestFirmwareMajor; a
  // major text that does not parse counts as unsupported.
  if (version.find("REV 07") == std::string::npos) return false;
  int32_t major;
  if (!korcodec::ParseDec(FirmwareMajorText(version), major)) return false;
  return major >= kOldestFirmwareMajor;
}

bool TDevKorvant::ReadIntSetting(const std::string& word, int32_t& value, bool isHex) {
  std::string v;
  if (!ReadSetting(word, v)) return false;
  int32_t n;
  // Value stays untouched when the read fails or the text does not parse in the chosen base.
  if (!(isHex ? korcodec::ParseHex(v, n) : korcodec::ParseDec(v, n))) return false;
  value = n;
  return true;
}

bool TDevKorvant::WriteHexSetting(const std::string& word, int32_t value,
                                  const std::string& suffix, int digits) {
  // Digits is a minimum width: value 255 with 4 digits gives "00FF" after the word and suffix.
  return WriteSetting(word + suffix + korcodec::HexDigits(value, digits));
}

int TDevKorvant::FlagMask(int flag) {
  static constexpr int kBits[] = {8, 4, 2, 1, 16, 32, 64};
  // Flags 1 to 4 map to bits 8, 4, 2, 1 in reverse order, and flags 5 to 7 map to 16, 32, 64; any
  // other flag gives 0. Flags 1 and 5 together make 24, hex "18".
  return flag >= 1 && flag <= 7 ? kBits[flag - 1] : 0;
}

std::string TDevKorvant::CommandPrefix(const std::string& word) { return "+" + word; }

std::string TDevKorvant::ExtractValue(const std::string& reply) { return ExtractValue(reply, "OK"); }

// The value stands after the first ">" of the reply, to the end of its line; the
// terminator comes off only where it ended the reply on that line. A reply
// without ">" gives everything before its terminator.
std::string TDevKorvant::ExtractValue(const std::string& reply, const std::string& expected) {
  const panelreply::TReplyRules rules{expected, true, {}};
  std::string value;
  if (panelreply::ReplyValue(reply, ">", rules, value)) return value;
  std::string_view body;
  // A reply that fits neither shape gives an empty value; in the fallback, the body is trimmed of
  // blanks at both ends.
  if (!panelreply::ReplyBody(reply, rules, body)) return {};
  return std::string(panelreply::TrimBlanks(body));
}
