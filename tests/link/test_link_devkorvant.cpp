// The panel command set against the virtual panel through the real port and
// modem workers: the exact lines every writer sends, what every reader makes
// of the panel's values, the generic exchanges, failures and log masking.
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "devkorvant_fixture.h"
#include "link/shared_texts.h"

namespace {

using Op = std::function<bool(TDevKorvant&)>;

// Items are numbered from 1: Flags({1, 5}) sets entries 0 and 4 and leaves the rest false.
TFlags7 Flags(std::initializer_list<int> set) {
  TFlags7 f{};
  for (int i : set) f[static_cast<size_t>(i - 1)] = true;
  return f;
}

// ---- writers: the exact line each sends ----

struct WriteCase {
  const char* name;
  Op op;
  // The line the panel must receive, without its line end, as Sent() gives it.
  const char* line;
};

// Built once and shared. The writer test checks each line here, and AllOperations reuses every op
// for the failure rules.
const std::vector<WriteCase>& WriteCases() {
  // Numbers are hex unless a case shows otherwise: 230 is 00E6 with four digits, 300 needs 12C
  // past two digits, and -1 goes out as the 32-bit FFFFFFFF. Flags send 00 for true and FF for
  // false, except usupp and glonena, which send FF for true; cashback sends 00 whatever it is
  // given. A port of 0 and an empty ing number each go out as one blank. WriteFlagRen sends the
  // mask byte, then the mode less one: mode 7 gives 06 and mode 1 gives 00.
  static const std::vector<WriteCase> cases = {
      {"object four decimal digits", [](auto& d) { return d.WriteObject(50); }, "+object0050"},
      {"object wider", [](auto& d) { return d.WriteObject(12345); }, "+object12345"},
      {"latit four hex digits", [](auto& d) { return d.WriteLatitude(230); }, "+latit00E6"},
      {"longit four hex digits", [](auto& d) { return d.WriteLongitude(300); }, "+longit012C"},
      {"timefix two hex digits", [](auto& d) { return d.WriteTimeFix(10); }, "+timefix0A"},
      {"timegps above 255", [](auto& d) { return d.WriteTimeGps(300); }, "+timegps12C"},
      {"safemodon negative", [](auto& d) { return d.WriteSafeModOn(-1); }, "+safemodonFFFFFFFF"},
      {"turn flag", [](auto& d) { return d.WriteTurn(true); }, "+turn00"},
      {"qsafe flag off", [](auto& d) { return d.WriteQSafe(false); }, "+qsafeFF"},
      {"safemodoff flag", [](auto& d) { return d.WriteSafeModOff(true); }, "+safemodoff00"},
      {"usupp reversed on", [](auto& d) { return d.WriteUSupp(true); }, "+usuppFF"},
      {"usupp reversed off", [](auto& d) { return d.WriteUSupp(false); }, "+usupp00"},
      {"glonena reversed", [](auto& d) { return d.WriteGlonassEnabled(true); }, "+glonenaFF"},
      {"doublgps fixed", [](auto& d) { return d.WriteDoubleGps(); }, "+doublgpsFF"},
      {"tunfix text", [](auto& d) { return d.WriteTunFix("1E"); }, "+tunfix1E"},
      {"tsource flag", [](auto& d) { return d.WriteTSource(false); }, "+tsourceFF"},
      {"gltune text", [](auto& d) { return d.WriteGlTune("00"); }, "+gltune00"},
      {"gprsena flag", [](auto& d) { return d.WriteGprsEnabled(true); }, "+gprsena00"},
      {"cashback ignores its flag", [](auto& d) { return d.WriteCashback(false); }, "+cashback00"},
      {"gphone text", [](auto& d) { return d.WriteGPhone("*99#"); }, "+gphone*99#"},
      {"gphone empty is the bare word", [](auto& d) { return d.WriteGPhone(""); }, "+gphone"},
      {"gphon1", [](auto& d) { return d.WriteGPhone1("*99***1#"); }, "+gphon1*99***1#"},
      {"GAPN keeps its case", [](auto& d) { return d.WriteGApn("internet"); }, "+GAPNinternet"},
      {"GAP1", [](auto& d) { return d.WriteGApn1("apn2"); }, "+GAP1apn2"},
      {"gprsname", [](auto& d) { return d.WriteGprsName("user"); }, "+gprsnameuser"},
      {"gprsnam1", [](auto& d) { return d.WriteGprsName1("user1"); }, "+gprsnam1user1"},
      {"gprspswd", [](auto& d) { return d.WriteGprsPassword("pw"); }, "+gprspswdpw"},
      {"gprspsw1", [](auto& d) { return d.WriteGprsPassword1("pw1"); }, "+gprspsw1pw1"},
      {"IPadr", [](auto& d) { return d.WriteIpAddress("10.0.0.1"); }, "+IPadr10.0.0.1"},
      {"IPad1", [](auto& d) { return d.WriteIpAddress1("10.0.0.2"); }, "+IPad110.0.0.2"},
      {"IPport decimal", [](auto& d) { return d.WriteIpPort(3055); }, "+IPport3055"},
      {"IPport 0 is a blank", [](auto& d) { return d.WriteIpPort(0); }, "+IPport "},
      {"IPpor1 0 is a blank", [](auto& d) { return d.WriteIpPort1(0); }, "+IPpor1 "},
      {"servpswd", [](auto& d) { return d.WriteServPassword("12345678"); }, "+servpswd12345678"},
      {"timegpres", [](auto& d) { return d.WriteTimeGpRes(5); }, "+timegpres05"},
      {"maindns0", [](auto& d) { return d.WriteMainDns0("8.8.8.8"); }, "+maindns08.8.8.8"},
      {"maindns1", [](auto& d) { return d.WriteMainDns1("8.8.4.4"); }, "+maindns18.8.4.4"},
      {"altdns0", [](auto& d) { return d.WriteAltDns0("1.1.1.1"); }, "+altdns01.1.1.1"},
      {"altdns1", [](auto& d) { return d.WriteAltDns1("1.0.0.1"); }, "+altdns11.0.0.1"},
      {"zact mask", [](auto& d) { return d.WriteZAct(Flags({1, 5})); }, "+zact18"},
      {"zren all", [](auto& d) { return d.WriteZRen(Flags({1, 2, 3, 4, 5, 6, 7})); }, "+zren7F"},
      {"flagact none", [](auto& d) { return d.WriteFlagAct(Flags({})); }, "+flagact00"},
      {"flagren flag 4 mode 1", [](auto& d) { return d.WriteFlagRen(Flags({4}), 1); },
       "+flagren0100"},
      {"flagren mode 7", [](auto& d) { return d.WriteFlagRen(Flags({1, 5}), 7); }, "+flagren1806"},
      {"alphon item", [](auto& d) { return d.WriteAlPhoneItem("+7900", 1); }, "+alphon1+7900"},
      {"allogic unused AND", [](auto& d) { return d.WriteAlLogic(0, 0, true); }, "+allogic3F"},
      {"allogic OR", [](auto& d) { return d.WriteAlLogic(1, 2, false); }, "+allogicD1"},
      {"allogic unknown mode", [](auto& d) { return d.WriteAlLogic(3, 9, true); }, "+allogic03"},
      {"OUTS 1", [](auto& d) { return d.WriteOuts(true, false); }, "+OUTS01"},
      {"OUTS 2", [](auto& d) { return d.WriteOuts(false, true); }, "+OUTS02"},
      {"OUTS both", [](auto& d) { return d.WriteOuts(true, true); }, "+OUTS03"},
      {"reg6set", [](auto& d) { return d.WriteReg6Set("0102030405"); }, "+reg6set0102030405"},
      {"reg7set", [](auto& d) { return d.WriteReg7Set("0A0B"); }, "+reg7set0A0B"},
      {"feedtime", [](auto& d) { return d.WriteFeedTime(255); }, "+feedtimeFF"},
      {"feedpause", [](auto& d) { return d.WriteFeedPause(1); }, "+feedpause01"},
      {"ident4time", [](auto& d) { return d.WriteIdent4Time(16); }, "+ident4time10"},
      {"init5regim", [](auto& d) { return d.WriteInit5Mode("0003"); }, "+init5regim0003"},
      {"bsettings", [](auto& d) { return d.WriteBSettings("01"); }, "+bsettings01"},
      {"sensflow", [](auto& d) { return d.WriteSensFlow("0000"); }, "+sensflow0000"},
      {"freqsens", [](auto& d) { return d.WriteFreqSens("00"); }, "+freqsens00"},
      {"algfuel", [](auto& d) { return d.WriteAlgFuel("01"); }, "+algfuel01"},
      {"disound", [](auto& d) { return d.WriteDiSound("10"); }, "+disound10"},
      {"rtvflag 1", [](auto& d) { return d.WriteRtvFlag(1); }, "+rtvflagFB"},
      {"rtvflag 2", [](auto& d) { return d.WriteRtvFlag(2); }, "+rtvflagFE"},
      {"rtvflag 3", [](auto& d) { return d.WriteRtvFlag(3); }, "+rtvflagF7"},
      {"rtvflag 4", [](auto& d) { return d.WriteRtvFlag(4); }, "+rtvflagFD"},
      {"rtvflag 5", [](auto& d) { return d.WriteRtvFlag(5); }, "+rtvflagEF"},
      {"rtvflag 6", [](auto& d) { return d.WriteRtvFlag(6); }, "+rtvflagDF"},
      {"rtvflag 0", [](auto& d) { return d.WriteRtvFlag(0); }, "+rtvflagFF"},
      {"rtvflag 7", [](auto& d) { return d.WriteRtvFlag(7); }, "+rtvflagFF"},
      {"mflag reset", [](auto& d) { return d.ResetMFlag(); }, "+mflag"},
      {"enaing flag", [](auto& d) { return d.WriteIngEnabled(true); }, "+enaing00"},
      {"ing empty is a blank", [](auto& d) { return d.WriteIngNumber(0, ""); }, "+ing0 "},
      {"ing 9", [](auto& d) { return d.WriteIngNumber(9, "+7901"); }, "+ing9+7901"},
      {"disp", [](auto& d) { return d.WriteDisp(255); }, "+dispFF"},
      {"touchon", [](auto& d) { return d.WriteTouchOn(false); }, "+touchonFF"},
      {"idtm", [](auto& d) { return d.WriteIdTm(true); }, "+idtm00"},
      {"keysafe slot", [](auto& d) { return d.WriteKeySafe("0123456789ABCDEF", 4); },
       "+keysafe40123456789ABCDEF"},
      {"nspoint", [](auto& d) { return d.WriteNsPoint("0010"); }, "+nspoint0010"},
      {"WriteSetting", [](auto& d) { return d.WriteSetting("object0007"); }, "+object0007"},
      {"WriteHexSetting", [](auto& d) { return d.WriteHexSetting("timefix", 300, "", 2); },
       "+timefix12C"},
      {"WriteHexSetting suffix", [](auto& d) { return d.WriteHexSetting("disp", 5, "1", 4); },
       "+disp10005"},
      {"WriteHexSetting wide", [](auto& d) { return d.WriteHexSetting("disp", -2, "", 30); },
       "+disp0000000000000000000000FFFFFFFE"},
  };
  // WriteHexSetting puts the suffix between the word and the digits and treats the width as a
  // minimum: 300 at width 2 still gives 12C, and -2 at width 30 pads FFFFFFFE with zeros. object
  // is the decimal writer here: 50 gives 0050, and 12345 is not cut.
  return cases;
}

// Each case clears the panel's record first, so the single expected line also proves the writer
// made one try and sent nothing else.
TEST_F(DevKorvantTest, EveryWriterSendsItsExactLine) {
  for (const WriteCase& c : WriteCases()) {
    SCOPED_TRACE(c.name);
    ClearSent();
    EXPECT_TRUE(c.op(*dev));
    EXPECT_EQ(Sent(), std::vector<std::string>{c.line});
  }
}

// ---- readers: what each makes of the panel's value ----

std::string Out(bool ok, const std::string& v) { return (ok ? "ok " : "fail ") + v; }
std::string B(bool b) { return b ? "T" : "F"; }
// Entry 0 comes first, so item 1 is the leftmost digit: 1000100 means items 1 and 5.
std::string Bits(const TFlags7& f) {
  std::string s;
  for (bool b : f) s += b ? '1' : '0';
  return s;
}

using IntReader = bool (TDevKorvant::*)(int32_t&);
using FlagReader = bool (TDevKorvant::*)(bool&);
using TextReader = bool (TDevKorvant::*)(std::string&);
using MaskReader = bool (TDevKorvant::*)(TFlags7&);

// Starts from -99, which no case expects, so a reader that leaves its output alone on failure
// shows fail -99.
std::function<std::string(TDevKorvant&)> Int(IntReader f) {
  return [f](TDevKorvant& d) { int32_t v = -99; bool ok = (d.*f)(v); return Out(ok, std::to_string(v)); };
}
// Flag readers run from both start values, so that "unchanged" shows.
std::function<std::string(TDevKorvant&)> Flag(FlagReader f) {
  // ok T/ok F therefore means the read succeeded without touching the value, as enaing does for
  // 01.
  return [f](TDevKorvant& d) {
    bool a = true, b = false;
    bool ok1 = (d.*f)(a), ok2 = (d.*f)(b);
    return Out(ok1, B(a)) + "/" + Out(ok2, B(b));
  };
}
std::function<std::string(TDevKorvant&)> Text(TextReader f) {
  return [f](TDevKorvant& d) { std::string v = "?"; bool ok = (d.*f)(v); return Out(ok, v); };
}
// Starts with only item 7 set. fail 0000001 shows the mask untouched, and flagact 80 giving
// 0000000 shows that a successful read replaces every entry, item 7 included.
std::function<std::string(TDevKorvant&)> Mask(MaskReader f) {
  return [f](TDevKorvant& d) { TFlags7 v = Flags({7}); bool ok = (d.*f)(v); return Out(ok, Bits(v)); };
}

struct ReadCase {
  const char* word;   // the value is stored under this word
  const char* value;  // what the panel holds
  std::function<std::string(TDevKorvant&)> read;
  const char* expected;
  const char* line;   // the line the read sends; "" means "+" + word
};

TEST_F(DevKorvantTest, EveryReaderDecodesThePanelValue) {
  // Decimal readers reject 12a but take -7. Hex readers take either case, read FFFFFFFF as -1 and
  // fail on nine digits. An empty port is 0, and a bad port fails yet still sets 0. Flags read 00
  // as true and FF as false, reversed for usupp and glonena; other codes fail with the value kept.
  // The exceptions are tsource, where 05 reads false; enaing, where 01 succeeds without a change;
  // and idtm, where FF00 reads true. Text comes back as held, spaces and inner OK letters
  // included.
  const ReadCase cases[] = {
      {"object", "0050", Int(&TDevKorvant::ReadObject), "ok 50", ""},
      {"object", "12a", Int(&TDevKorvant::ReadObject), "fail -99", ""},
      {"object", "-7", Int(&TDevKorvant::ReadObject), "ok -7", ""},
      {"latit", "00E6", Int(&TDevKorvant::ReadLatitude), "ok 230", ""},
      {"latit", "e6", Int(&TDevKorvant::ReadLatitude), "ok 230", ""},
      {"latit", "FFFFFFFF", Int(&TDevKorvant::ReadLatitude), "ok -1", ""},
      {"latit", "123456789", Int(&TDevKorvant::ReadLatitude), "fail -99", ""},
      {"latit", "x1", Int(&TDevKorvant::ReadLatitude), "fail -99", ""},
      {"longit", "012C", Int(&TDevKorvant::ReadLongitude), "ok 300", ""},
      {"timefix", "0A", Int(&TDevKorvant::ReadTimeFix), "ok 10", ""},
      {"timegps", "FF", Int(&TDevKorvant::ReadTimeGps), "ok 255", ""},
      {"safemodon", "0a", Int(&TDevKorvant::ReadSafeModOn), "ok 10", ""},
      {"timegpres", "1E", Int(&TDevKorvant::ReadTimeGpRes), "ok 30", ""},
      {"tunfix", "3C", Int(&TDevKorvant::ReadTunFix), "ok 60", ""},
      {"feedtime", "05", Int(&TDevKorvant::ReadFeedTime), "ok 5", ""},
      {"feedpause", "06", Int(&TDevKorvant::ReadFeedPause), "ok 6", ""},
      {"ident4time", "07", Int(&TDevKorvant::ReadIdent4Time), "ok 7", ""},
      {"IPport", "3055", Int(&TDevKorvant::ReadIpPort), "ok 3055", ""},
      {"IPport", "", Int(&TDevKorvant::ReadIpPort), "ok 0", ""},
      {"IPport", "abc", Int(&TDevKorvant::ReadIpPort), "fail 0", ""},
      {"IPpor1", "20100", Int(&TDevKorvant::ReadIpPort1), "ok 20100", ""},
      {"turn", "00", Flag(&TDevKorvant::ReadTurn), "ok T/ok T", ""},
      {"turn", "ff", Flag(&TDevKorvant::ReadTurn), "ok F/ok F", ""},
      {"qsafe", "01", Flag(&TDevKorvant::ReadQSafe), "fail T/fail F", ""},
      {"safemodoff", "FF", Flag(&TDevKorvant::ReadSafeModOff), "ok F/ok F", ""},
      {"usupp", "FF", Flag(&TDevKorvant::ReadUSupp), "ok T/ok T", ""},
      {"usupp", "00", Flag(&TDevKorvant::ReadUSupp), "ok F/ok F", ""},
      {"usupp", "0F", Flag(&TDevKorvant::ReadUSupp), "fail T/fail F", ""},
      {"glonena", "ff", Flag(&TDevKorvant::ReadGlonassEnabled), "ok T/ok T", ""},
      {"tsource", "00", Flag(&TDevKorvant::ReadTSource), "ok T/ok T", ""},
      {"tsource", "05", Flag(&TDevKorvant::ReadTSource), "ok F/ok F", ""},
      {"gprsena", "0", Flag(&TDevKorvant::ReadGprsEnabled), "ok T/ok T", ""},
      {"cashback", "00", Flag(&TDevKorvant::ReadCashback), "ok T/ok T", ""},
      {"cashback", "zz", Flag(&TDevKorvant::ReadCashback), "fail T/fail F", ""},
      {"touchon", "FF", Flag(&TDevKorvant::ReadTouchOn), "ok F/ok F", ""},
      {"enaing", "00", Flag(&TDevKorvant::ReadIngEnabled), "ok T/ok T", ""},
      {"enaing", "FF", Flag(&TDevKorvant::ReadIngEnabled), "ok F/ok F", ""},
      {"enaing", "01", Flag(&TDevKorvant::ReadIngEnabled), "ok T/ok F", ""},
      {"enaing", "X", Flag(&TDevKorvant::ReadIngEnabled), "fail T/fail F", ""},
      {"idtm", "FF00", Flag(&TDevKorvant::ReadIdTm), "ok T/ok T", ""},
      {"idtm", "FF", Flag(&TDevKorvant::ReadIdTm), "ok F/ok F", ""},
      {"zact", "18", Mask(&TDevKorvant::ReadZAct), "ok 1000100", ""},
      {"zren", "7F", Mask(&TDevKorvant::ReadZRen), "ok 1111111", ""},
      {"flagact", "80", Mask(&TDevKorvant::ReadFlagAct), "ok 0000000", ""},
      {"flagact", "G", Mask(&TDevKorvant::ReadFlagAct), "fail 0000001", ""},
      {"imei", "356938035643809", Text(&TDevKorvant::ReadImei), "ok 356938035643809", ""},
      {"typepan", "3A", Text(&TDevKorvant::ReadTypePan), "ok 3A", ""},
      {"rtvfunc", "00", Text(&TDevKorvant::ReadRtvFunc), "ok 00", ""},
      {"gphone", "*99#", Text(&TDevKorvant::ReadGPhone), "ok *99#", ""},
      {"gphon1", "*98#", Text(&TDevKorvant::ReadGPhone1), "ok *98#", ""},
      {"GAPN", "internet", Text(&TDevKorvant::ReadGApn), "ok internet", ""},
      {"GAP1", "apn 2", Text(&TDevKorvant::ReadGApn1), "ok apn 2", ""},
      {"gprsname", "u", Text(&TDevKorvant::ReadGprsName), "ok u", ""},
      {"gprsnam1", "u1", Text(&TDevKorvant::ReadGprsName1), "ok u1", ""},
      {"gprspswd", "p", Text(&TDevKorvant::ReadGprsPassword), "ok p", ""},
      {"gprspsw1", "p1", Text(&TDevKorvant::ReadGprsPassword1), "ok p1", ""},
      {"IPadr", "10.1.1.1", Text(&TDevKorvant::ReadIpAddress), "ok 10.1.1.1", ""},
      {"IPad1", "10.1.1.2", Text(&TDevKorvant::ReadIpAddress1), "ok 10.1.1.2", ""},
      {"servpswd", "12345678", Text(&TDevKorvant::ReadServPassword), "ok 12345678", ""},
      {"maindns0", "a", Text(&TDevKorvant::ReadMainDns0), "ok a", ""},
      {"maindns1", "b", Text(&TDevKorvant::ReadMainDns1), "ok b", ""},
      {"altdns0", "c", Text(&TDevKorvant::ReadAltDns0), "ok c", ""},
      {"altdns1", "d", Text(&TDevKorvant::ReadAltDns1), "ok d", ""},
      {"reg6set", "0102", Text(&TDevKorvant::ReadReg6Set), "ok 0102", ""},
      {"reg7set", "0304", Text(&TDevKorvant::ReadReg7Set), "ok 0304", ""},
      {"init5regim", "0003", Text(&TDevKorvant::ReadInit5Mode), "ok 0003", ""},
      {"bsettings", "01", Text(&TDevKorvant::ReadBSettings), "ok 01", ""},
      {"sensflow", "00", Text(&TDevKorvant::ReadSensFlow), "ok 00", ""},
      {"freqsens", "02", Text(&TDevKorvant::ReadFreqSens), "ok 02", ""},
      {"algfuel", "01", Text(&TDevKorvant::ReadAlgFuel), "ok 01", ""},
      {"disound", "10", Text(&TDevKorvant::ReadDiSound), "ok 10", ""},
      {"rtvregim", "03", Text(&TDevKorvant::ReadRtvMode), "ok 03", ""},
      {"disp", "FF", Text(&TDevKorvant::ReadDisp), "ok FF", ""},
      {"keysafe", "0123456789ABCDEF", Text(&TDevKorvant::ReadKeySafe), "ok 0123456789ABCDEF", ""},
      {"nspoint", "0010", Text(&TDevKorvant::ReadNsPoint), "ok 0010", ""},
      {"GAPN", "bOOKs", Text(&TDevKorvant::ReadGApn), "ok bOOKs", ""},  // "OK" inside the value
      {"GAPN", "FACEBOOK", Text(&TDevKorvant::ReadGApn), "ok FACEBOOK", ""},
      {"ing3", "+7903", [](TDevKorvant& d) { std::string v; bool ok = d.ReadIngNumber(3, v); return Out(ok, v); },
       "ok +7903", "+ing3"},
      {"alphon1", "+7911", [](TDevKorvant& d) { std::string v; bool ok = d.ReadAlPhoneItem(v, 1); return Out(ok, v); },
       "ok +7911", "+alphon1"},
      {"keyread4", "00000000000000AB", [](TDevKorvant& d) { std::string v; bool ok = d.ReadKey(v, 4); return Out(ok, v); },
       "ok 00000000000000AB", "+keyread4"},
      {"rtvregim01", "Y", [](TDevKorvant& d) { std::string v; bool ok = d.SendRtvModeCode("01", v); return Out(ok, v); },
       "ok Y", "+rtvregim01"},
      {"flagren", "1801", [](TDevKorvant& d) { TFlags7 f{}; int32_t m = -99; bool ok = d.ReadFlagRen(f, m); return Out(ok, Bits(f) + " " + std::to_string(m)); },
       "ok 1000100 2", ""},
      {"flagren", "18", [](TDevKorvant& d) { TFlags7 f = Flags({7}); int32_t m = -99; bool ok = d.ReadFlagRen(f, m); return Out(ok, Bits(f) + " " + std::to_string(m)); },
       "fail 0000001 -99", ""},
      {"flagren", "1G01", [](TDevKorvant& d) { TFlags7 f = Flags({7}); int32_t m = -99; bool ok = d.ReadFlagRen(f, m); return Out(ok, Bits(f) + " " + std::to_string(m)); },
       "fail 0000001 -99", ""},
      {"flagren", "0106", [](TDevKorvant& d) { return std::to_string(d.ReadFlagRenMode()); }, "7", ""},
      {"flagren", "01", [](TDevKorvant& d) { return std::to_string(d.ReadFlagRenMode()); }, "255", ""},
      {"allogic", "0A", [](TDevKorvant& d) { uint8_t a = 9, b = 9; bool x = false; bool ok = d.ReadAlLogic(a, b, x); return Out(ok, std::to_string(a) + std::to_string(b) + B(x)); },
       "ok 21T", ""},
      {"allogic", "C7", [](TDevKorvant& d) { uint8_t a = 9, b = 9; bool x = true; bool ok = d.ReadAlLogic(a, b, x); return Out(ok, std::to_string(a) + std::to_string(b) + B(x)); },
       "ok 09F", ""},
      {"allogic", "64", [](TDevKorvant& d) { uint8_t a = 9, b = 9; bool x = true; bool ok = d.ReadAlLogic(a, b, x); return Out(ok, std::to_string(a) + std::to_string(b) + B(x)); },
       "ok 99F", ""},  // codes 4: both unchanged; bit 6 set: OR
      {"OUTS", "02", [](TDevKorvant& d) { bool a = true, b = false; bool ok = d.ReadOuts(a, b); return Out(ok, B(a) + B(b)); },
       "ok FT", ""},
      {"OUTS", "Q", [](TDevKorvant& d) { bool a = true, b = false; bool ok = d.ReadOuts(a, b); return Out(ok, B(a) + B(b)); },
       "fail TF", ""},
      {"doublgps", "55", [](TDevKorvant& d) { return std::to_string(d.ReadDoubleGps()); }, "85", ""},
      {"doublgps", "ZZ", [](TDevKorvant& d) { return std::to_string(d.ReadDoubleGps()); }, "-1", ""},
  };
  // Indexed words such as ing3 or keyread4 hold the value under the whole word and name their line
  // explicitly. ReadFlagRen gives the stored mode plus one, so 01 gives 2, and it leaves both
  // outputs alone on a short or bad value. ReadFlagRenMode and ReadDoubleGps give 255 and -1 on
  // failure.
  for (const ReadCase& c : cases) {
    // The trace names the word and the panel's value, since several cases share a word.
    SCOPED_TRACE(std::string(c.word) + "=" + c.value);
    panel.SetValue(c.word, c.value);
    ClearSent();
    // Each read formats its outcome as one string, so a single comparison checks both the success
    // flag and the value.
    EXPECT_EQ(c.read(*dev), c.expected);
    const std::string line = *c.line ? c.line : std::string("+") + c.word;
    // Every line sent, retries included, must be the read's own line.
    for (const std::string& s : Sent()) EXPECT_EQ(s, line);
  }
}

// With the panel's history family set to 46, the single alarm phone is written and read under the
// bare word alphon, with no item index.
TEST_F(DevKorvantTest, SingleAlarmPhoneOfOldPanels) {
  panel.SetHistoryFamily(46);
  ClearSent();
  EXPECT_TRUE(dev->WriteAlPhone("+79001234567"));
  std::string v;
  EXPECT_TRUE(dev->ReadAlPhone(v));
  EXPECT_EQ(v, "+79001234567");
  EXPECT_EQ(Sent(), (std::vector<std::string>{"+alphon+79001234567", "+alphon"}));
}

// These are the reverse of the writer's codes. An unknown code such as lower-case fb still
// succeeds and gives 0, the same as FF.
TEST_F(DevKorvantTest, RtvFlagCodes) {
  const std::pair<const char*, int> cases[] = {{"FB", 1}, {"FE", 2}, {"F7", 3}, {"FD", 4},
                                               {"EF", 5}, {"DF", 6}, {"FF", 0}, {"fb", 0}};
  for (auto [code, input] : cases) {
    SCOPED_TRACE(code);
    panel.SetValue("rtvflag", code);
    int32_t v = -99;
    EXPECT_TRUE(dev->ReadRtvFlag(v));
    EXPECT_EQ(v, input);
  }
}

TEST_F(DevKorvantTest, NewLinePanelNeverGetsTheRtvFlagRead) {
  // FNewFlag is set directly on the object. Here it stops the rtvflag read, while the write below
  // still goes out.
  dev->FNewFlag = 1;
  ClearSent();
  int32_t v = 4;
  EXPECT_FALSE(dev->ReadRtvFlag(v));
  EXPECT_EQ(v, 4);
  EXPECT_TRUE(Sent().empty());
  EXPECT_TRUE(dev->WriteRtvFlag(2));  // the write is still sent
  EXPECT_EQ(LastSent(), "+rtvflagFE");
}

TEST_F(DevKorvantTest, EventFlagsExpectOkOkInOneTry) {
  panel.SetValue("MFLAG", "8001");  // item 1 triggered, item 8 restored
  TFlags8 trig{}, rest{};
  ClearSent();
  ASSERT_TRUE(dev->ReadMFlag(trig, rest));
  EXPECT_EQ(Sent(), std::vector<std::string>{"+MFLAG"});
  for (int k = 0; k < 8; ++k) {
    // Item 1 is entry 0 of trig, and item 8 is entry 7 of rest.
    EXPECT_EQ(trig[k], k == 0) << k;
    EXPECT_EQ(rest[k], k == 7) << k;
  }
  panel.SetValue("MFLAG", "30000");  // bits above the eight items are ignored
  ASSERT_TRUE(dev->ReadMFlag(trig, rest));
  for (int k = 0; k < 8; ++k) EXPECT_FALSE(trig[k] || rest[k]) << k;

  // A plain "OK" is not enough, and the read is not repeated.
  ShortTimeouts();
  // The replaced reply holds a value that would set item 1, yet trig[0] stays false: nothing is
  // taken from a reply that fails.
  panel.AddFault(VirtualPanel::Fault::Replace("+MFLAG", "MFLAG>0001\r\nOK\r\n"));
  trig[0] = false;
  ClearSent();
  EXPECT_FALSE(dev->ReadMFlag(trig, rest));
  EXPECT_FALSE(trig[0]);
  EXPECT_EQ(Sent().size(), 1u);

  // A value that is not hex fails as well.
  panel.SetValue("MFLAG", "ZZ");
  EXPECT_FALSE(dev->ReadMFlag(trig, rest));
}

// ---- the generic exchanges ----

TEST_F(DevKorvantTest, ReplyForms) {
  std::string v;
  panel.AddFault(VirtualPanel::Fault::Replace("+object", "object>0050\r\nok\r\n"));
  EXPECT_TRUE(dev->ReadSetting("object", v));  // "ok" in lower case ends the reply too
  EXPECT_EQ(v, "0050");

  // Blanks around the value are dropped, and a reply with no word> prefix is taken too.
  panel.AddFault(VirtualPanel::Fault::Replace("+object", "  0042 \r\nOK\r\n"));
  EXPECT_TRUE(dev->ReadSetting("object", v));
  EXPECT_EQ(v, "0042");

  // Twelve layouts: with and without echo, with OK on the value's line or on its own, and each of
  // three line ends. An echoed reply also starts with a line end.
  for (bool echo : {false, true})
    for (bool okOnValueLine : {false, true})
      for (const char* end : {"\r\n", "\n", "\r"}) {
        VirtualPanel::ReplyLayout layout;
        layout.echo = echo;
        layout.okOnValueLine = okOnValueLine;
        layout.lineEnd = end;
        layout.leadingLineEnd = echo;
        panel.SetLayout(layout);
        panel.SetValue("object", "0077");
        int32_t n = 0;
        EXPECT_TRUE(dev->ReadObject(n)) << echo << okOnValueLine;
        EXPECT_EQ(n, 77);
      }
}

TEST_F(DevKorvantTest, IncompleteReplyFailsAndReadersKeepTheirValues) {
  ShortTimeouts(80);
  // Six faulty replies cover the three tries of ReadSetting and the three of ReadObject.
  panel.AddFault(VirtualPanel::Fault::Replace("+object", "object>12\r\n", 6));
  std::string v;
  EXPECT_FALSE(dev->ReadSetting("object", v));
  EXPECT_EQ(v, "object>12\r\n");  // what the last try received
  int32_t n = 7;
  EXPECT_FALSE(dev->ReadObject(n));
  EXPECT_EQ(n, 7);

  // The reply is cut before any line end or OK; three copies cover the tries of one read.
  panel.AddFault(VirtualPanel::Fault::Replace("+GAPN", "GAPN>half", 3));
  v = "kept";
  EXPECT_FALSE(dev->ReadGApn(v));
  EXPECT_EQ(v, "kept");
}

TEST_F(DevKorvantTest, ModemWordsInsideAValue) {
  panel.SetValue("GAPN", "isBusy.net");
  std::string v = "kept";
  // BUSY is matched in any case and even inside the value: isBusy.net raises the BUSY text and
  // leaves v alone.
  try {
    dev->ReadGApn(v);
    ADD_FAILURE() << "no exception";
  } catch (const TModemException& e) {
    EXPECT_EQ(std::string(e.what()), SharedTexts().strstr13);
  }
  EXPECT_EQ(v, "kept");

  // Error inside a value makes the exchange fail instead of raising.
  panel.SetValue("GAPN", "my.Error.net");
  EXPECT_FALSE(dev->SendCommandShort("GAPN", v, true));
}

TEST_F(DevKorvantTest, SessionWordsAndRawLines) {
  ClearSent();
  EXPECT_TRUE(dev->CableConnect());
  EXPECT_TRUE(dev->CableDisconnect());
  EXPECT_TRUE(dev->SendRawCommand("+object0033", 2000));
  std::string reply;
  EXPECT_TRUE(dev->SendRawCommandReply("+object", reply, 2000));
  EXPECT_NE(reply.find("object>0033"), std::string::npos);
  // Session words go out as they stand, with no plus, and raw lines go out exactly as given.
  EXPECT_EQ(Sent(), (std::vector<std::string>{"CABLE CONNECT", "CABLE DISCONNECT", "+object0033",
                                              "+object"}));
  // The panel answers on CR; the LF that follows may still be on its way.
  for (int i = 0; i < 2000 && panel.Received().back().ending != "\r\n"; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // The wait above gives up after 2000 rounds of 5 ms, 10 s in all.
  const auto received = panel.Received();
  for (const auto& l : received) EXPECT_EQ(l.ending, "\r\n");
}

TEST_F(DevKorvantTest, SendCommandFamily) {
  std::string reply;
  // With its last argument false the reply comes back whole; with true only the value comes back,
  // here the panel's version.
  EXPECT_TRUE(dev->SendCommand("v", reply, 2000, false));
  EXPECT_NE(reply.find("OK"), std::string::npos);  // the whole reply
  EXPECT_TRUE(dev->SendCommand("v", reply, 2000, true));
  EXPECT_EQ(reply, panel.Version());
  EXPECT_TRUE(dev->SendCommandExpect("v", reply, 2000, true, "OK"));
  EXPECT_EQ(reply, panel.Version());
  // The short form's reply is checked only to hold the version.
  EXPECT_TRUE(dev->SendCommandShort("v", reply, true));
  EXPECT_NE(reply.find(panel.Version()), std::string::npos);

  // Short, medium and long are single tries; unlogged ones leave no trace.
  ShortTimeouts();
  log.Clear();
  // A pointer to member runs all three forms through one loop, and each form gets its own one-time
  // NoReply fault.
  for (auto send : {&TDevKorvant::SendCommandShort, &TDevKorvant::SendCommandMedium,
                    &TDevKorvant::SendCommandLong}) {
    panel.AddFault(VirtualPanel::Fault::NoReply("+v"));
    ClearSent();
    EXPECT_FALSE(((*dev).*send)("v", reply, false));
    // Exactly one line received means the form made no second try.
    EXPECT_EQ(SentOnceReceived(1).size(), 1u);
  }
  // With the log flag false, neither the lines nor the failed exchanges reach the log.
  EXPECT_EQ(log.All(), "");
}

TEST_F(DevKorvantTest, VersionReadAndCheck) {
  panel.SetVersion("REV 07.502.146");
  std::string v;
  ASSERT_TRUE(dev->ReadVersion(v));
  EXPECT_EQ(v, "REV 07.502.146");
  EXPECT_TRUE(TDevKorvant::IsVersionSupported(v));

  ShortTimeouts();
  // Three lost replies use up every try. ReadVersion then raises the read-version text instead of
  // giving False.
  panel.AddFault(VirtualPanel::Fault::NoReply("+v", 3));
  ClearSent();
  v = "kept";
  try {
    dev->ReadVersion(v);
    FAIL() << "no exception";
  } catch (const TModemException& e) {
    EXPECT_EQ(std::string(e.what()), SharedTexts().strstr18);
  }
  EXPECT_EQ(v, "kept");
  // Three tries go out before the raise.
  EXPECT_EQ(Sent(), (std::vector<std::string>{"+v", "+v", "+v"}));
}

TEST_F(DevKorvantTest, TimeOutGivesFalseAfterTheTries) {
  ShortTimeouts();
  panel.SetValue("object", "0050");
  panel.AddFault(VirtualPanel::Fault::NoReply("+object", 3));
  int32_t n = 7;
  EXPECT_FALSE(dev->ReadObject(n));
  EXPECT_EQ(n, 7);
  EXPECT_EQ(SentOnceReceived(3), (std::vector<std::string>{"+object", "+object", "+object"}));

  // Two lost replies, the third try answers.
  panel.AddFault(VirtualPanel::Fault::NoReply("+object", 2));
  ClearSent();
  EXPECT_TRUE(dev->ReadObject(n));
  EXPECT_EQ(n, 50);
  // Three lines: two unanswered tries, then the one that got the value.
  EXPECT_EQ(Sent().size(), 3u);

  // Every shape of operation: a silent panel gives False after three tries.
  const std::vector<std::pair<const char*, Op>> ops = {
      {"text", [](auto& d) { std::string v = "x"; return d.ReadGApn(v) || v != "x"; }},
      {"flag", [](auto& d) { bool f = true; return d.ReadTurn(f) || !f; }},
      {"mask", [](auto& d) { TFlags7 f{}; return d.ReadZAct(f) || f != TFlags7{}; }},
      {"port", [](auto& d) { int32_t p = 5; return d.ReadIpPort(p) || p != 5; }},
      {"enaing", [](auto& d) { bool f = true; return d.ReadIngEnabled(f) || !f; }},
      {"rtvflag", [](auto& d) { int32_t i = 3; return d.ReadRtvFlag(i) || i != 3; }},
      {"writer", [](auto& d) { return d.WriteGApn("x"); }},
      {"secret writer", [](auto& d) { return d.WriteServPassword("12345678"); }},
      {"cable", [](auto& d) { return d.CableConnect(); }},
      {"raw", [](auto& d) { return d.SendRawCommand("+object", 50); }},
  };
  // Each op gives true if it reported success or changed its output, so EXPECT_FALSE checks both
  // the result and that the start value survived.
  ShortTimeouts(50);
  // With an empty word and a count of -1, the fault leaves every later line of this test
  // unanswered.
  panel.AddFault(VirtualPanel::Fault::NoReply("", -1));
  for (const auto& [name, op] : ops) {
    SCOPED_TRACE(name);
    ClearSent();
    EXPECT_FALSE(op(*dev));
    EXPECT_EQ(SentOnceReceived(3).size(), 3u);
  }
  // "idtm" and "doublgps" report a failed exchange in their own way.
  bool f = true;
  EXPECT_FALSE(dev->ReadIdTm(f));
  // ReadIdTm sets its flag to false when the exchange fails, while ReadTurn above kept its true.
  EXPECT_FALSE(f);
  EXPECT_EQ(dev->ReadDoubleGps(), -1);
  // ReadFlagRenMode has no success flag; 255 is its failure value.
  EXPECT_EQ(dev->ReadFlagRenMode(), 255);
}

TEST_F(DevKorvantTest, ErrorReplyFailsAtOnce) {
  // The fault spoils one reply only: the first call fails on the error, and the next one succeeds.
  panel.AddFault(VirtualPanel::Fault::Error("+v"));
  std::string reply;
  EXPECT_FALSE(dev->SendCommandShort("v", reply, true));
  EXPECT_TRUE(dev->SendCommandShort("v", reply, true));
}

// Every operation of the command set, for the failure rules below.
std::vector<std::pair<std::string, Op>> AllOperations() {
  std::vector<std::pair<std::string, Op>> ops;
  // Readers of one shape share a trace name such as int reader.
  for (const WriteCase& c : WriteCases()) ops.emplace_back(c.name, c.op);
  auto add = [&](const char* name, Op op) { ops.emplace_back(name, std::move(op)); };
  add("CableConnect", [](auto& d) { return d.CableConnect(); });
  add("CableDisconnect", [](auto& d) { return d.CableDisconnect(); });
  add("ReadSetting", [](auto& d) { std::string v; return d.ReadSetting("object", v); });
  add("SendCommand", [](auto& d) { std::string v; return d.SendCommand("v", v, 200, true); });
  add("SendCommandExpect", [](auto& d) { std::string v; return d.SendCommandExpect("v", v, 200, true, "OK"); });
  add("SendCommandShort", [](auto& d) { std::string v; return d.SendCommandShort("v", v, true); });
  add("SendCommandMedium", [](auto& d) { std::string v; return d.SendCommandMedium("v", v, true); });
  add("SendCommandLong", [](auto& d) { std::string v; return d.SendCommandLong("v", v, true); });
  add("SendRawCommand", [](auto& d) { return d.SendRawCommand("+v", 200); });
  add("SendRawCommandReply", [](auto& d) { std::string v; return d.SendRawCommandReply("+masterkey00001111", v, 200); });
  add("ReadVersion", [](auto& d) { std::string v; return d.ReadVersion(v); });
  add("ReadIntSetting", [](auto& d) { int32_t v; return d.ReadIntSetting("latit", v, true); });
  for (IntReader f : {&TDevKorvant::ReadObject, &TDevKorvant::ReadLatitude, &TDevKorvant::ReadLongitude,
                      &TDevKorvant::ReadTimeFix, &TDevKorvant::ReadTimeGps, &TDevKorvant::ReadSafeModOn,
                      &TDevKorvant::ReadTunFix, &TDevKorvant::ReadIpPort, &TDevKorvant::ReadIpPort1,
                      &TDevKorvant::ReadTimeGpRes, &TDevKorvant::ReadFeedTime, &TDevKorvant::ReadFeedPause,
                      &TDevKorvant::ReadIdent4Time, &TDevKorvant::ReadRtvFlag, &TDevKorvant::ReadPoint})
    add("int reader", [f](auto& d) { int32_t v; return (d.*f)(v); });
  for (FlagReader f : {&TDevKorvant::ReadTurn, &TDevKorvant::ReadQSafe, &TDevKorvant::ReadSafeModOff,
                       &TDevKorvant::ReadUSupp, &TDevKorvant::ReadGlonassEnabled, &TDevKorvant::ReadTSource,
                       &TDevKorvant::ReadGprsEnabled, &TDevKorvant::ReadCashback, &TDevKorvant::ReadIngEnabled,
                       &TDevKorvant::ReadTouchOn, &TDevKorvant::ReadIdTm})
    add("flag reader", [f](auto& d) { bool v; return (d.*f)(v); });
  for (TextReader f : {&TDevKorvant::ReadImei, &TDevKorvant::ReadTypePan, &TDevKorvant::ReadRtvFunc,
                       &TDevKorvant::ReadGPhone, &TDevKorvant::ReadGPhone1, &TDevKorvant::ReadGApn,
                       &TDevKorvant::ReadGApn1, &TDevKorvant::ReadGprsName, &TDevKorvant::ReadGprsName1,
                       &TDevKorvant::ReadGprsPassword, &TDevKorvant::ReadGprsPassword1,
                       &TDevKorvant::ReadIpAddress, &TDevKorvant::ReadIpAddress1,
                       &TDevKorvant::ReadServPassword, &TDevKorvant::ReadMainDns0, &TDevKorvant::ReadMainDns1,
                       &TDevKorvant::ReadAltDns0, &TDevKorvant::ReadAltDns1, &TDevKorvant::ReadAlPhone,
                       &TDevKorvant::ReadReg6Set, &TDevKorvant::ReadReg7Set, &TDevKorvant::ReadInit5Mode,
                       &TDevKorvant::ReadBSettings, &TDevKorvant::ReadSensFlow, &TDevKorvant::ReadFreqSens,
                       &TDevKorvant::ReadAlgFuel, &TDevKorvant::ReadDiSound, &TDevKorvant::ReadRtvMode,
                       &TDevKorvant::ReadDisp, &TDevKorvant::ReadKeySafe, &TDevKorvant::ReadNsPoint})
    add("text reader", [f](auto& d) { std::string v; return (d.*f)(v); });
  for (MaskReader f : {&TDevKorvant::ReadZAct, &TDevKorvant::ReadZRen, &TDevKorvant::ReadFlagAct})
    add("mask reader", [f](auto& d) { TFlags7 v; return (d.*f)(v); });
  add("ReadFlagRen", [](auto& d) { TFlags7 f; int32_t m; return d.ReadFlagRen(f, m); });
  add("ReadFlagRenMode", [](auto& d) { return d.ReadFlagRenMode() != 255; });
  add("ReadAlPhoneItem", [](auto& d) { std::string v; return d.ReadAlPhoneItem(v, 0); });
  add("ReadAlLogic", [](auto& d) { uint8_t a, b; bool x; return d.ReadAlLogic(a, b, x); });
  add("ReadOuts", [](auto& d) { bool a, b; return d.ReadOuts(a, b); });
  add("SendRtvModeCode", [](auto& d) { std::string v; return d.SendRtvModeCode("09", v); });
  add("ReadMFlag", [](auto& d) { TFlags8 a, b; return d.ReadMFlag(a, b); });
  add("ReadIngNumber", [](auto& d) { std::string v; return d.ReadIngNumber(1, v); });
  add("ReadKey", [](auto& d) { std::string v; return d.ReadKey(v, 0); });
  add("ReadDoubleGps", [](auto& d) { return d.ReadDoubleGps() != -1; });
  add("ReadRecordRange", [](auto& d) { TRecordLines l; return d.ReadRecordRange(0, 3, l); });
  add("ReadRecords", [](auto& d) { TRecordLines l; return d.ReadRecords(0, 3, l); });
  add("EraseHistory", [](auto& d) { return d.EraseHistory(); });
  return ops;
}

TEST_F(DevKorvantTest, FatalWordRaisesThroughEveryOperation) {
  modem->QuietGapMs = 2;  // each raise lets the line settle before the next operation
  for (const char* word : {"BUSY", "no carrier"}) {
    // no carrier is given in lower case, so this also shows that the word is recognised whatever
    // its case, giving strstr14.
    const std::string text = std::string(word) == "BUSY" ? SharedTexts().strstr13
                                                         : SharedTexts().strstr14;
    panel.ClearFaults();
    // The fault puts the word into the reply to every line for the rest of the loop; ClearFaults
    // above drops the previous word's fault.
    panel.AddFault(VirtualPanel::Fault::FatalWord("", word, -1));
    for (const auto& [name, op] : AllOperations()) {
      SCOPED_TRACE(std::string(word) + ": " + name);
      ClearSent();
      try {
        op(*dev);
        ADD_FAILURE() << "no exception";
      } catch (const TModemException& e) {
        EXPECT_EQ(std::string(e.what()), text);
      }
      EXPECT_EQ(Sent().size(), 1u);  // no further tries
    }
  }
}

TEST_F(DevKorvantTest, FatalWordLeavesTheObjectsStateAlone) {
  // The pointer ReadPoint reads is kept on the object as HistoryPointer, and ReadRecords(0, 4)
  // leaves four records cached. The three raising calls below must change neither.
  panel.SetWritePointer(0x20);
  int32_t p = 0;
  ASSERT_TRUE(dev->ReadPoint(p));
  TRecordLines lines;
  ASSERT_TRUE(dev->ReadRecords(0, 4, lines));
  panel.AddFault(VirtualPanel::Fault::FatalWord("", "DISCONNECT", -1));
  EXPECT_THROW(dev->ReadPoint(p), TModemException);
  EXPECT_THROW(dev->EraseHistory(), TModemException);
  EXPECT_THROW(dev->ReadRecords(0, 8, lines), TModemException);
  EXPECT_EQ(dev->HistoryPointer(), 0x20);
  EXPECT_EQ(dev->RecordCacheCount(), 4u);
}

TEST_F(DevKorvantTest, AbortedWorkerSendsNothing) {
  // While the worker is aborted, reads and writes give False without a line going out and leave
  // their outputs alone. ResetAbort lets the next exchange through.
  modem->Abort();
  ClearSent();
  int32_t n = 3;
  EXPECT_FALSE(dev->ReadObject(n));
  EXPECT_FALSE(dev->WriteServPassword("12345678"));
  EXPECT_EQ(n, 3);
  modem->ResetAbort();
  EXPECT_TRUE(dev->ReadObject(n));
  // Only the read made after ResetAbort reached the panel.
  EXPECT_EQ(Sent(), std::vector<std::string>{"+object"});
}

// ---- secrets in the log ----

TEST_F(DevKorvantTest, PasswordsAreMaskedInTheLogButNotOnTheLine) {
  // The panel stores the real secrets, so the masking touches only the log.
  EXPECT_TRUE(dev->WriteServPassword("S3cretPw"));
  EXPECT_TRUE(dev->WriteGprsPassword("gprsSecret"));
  EXPECT_TRUE(dev->WriteGprsPassword1("altSecret"));
  EXPECT_EQ(panel.Value("servpswd"), "S3cretPw");
  EXPECT_EQ(panel.Value("gprspswd"), "gprsSecret");
  EXPECT_EQ(panel.Value("gprspsw1"), "altSecret");

  std::string v;
  EXPECT_TRUE(dev->ReadServPassword(v));
  EXPECT_EQ(v, "S3cretPw");
  EXPECT_TRUE(dev->ReadGprsPassword1(v));
  EXPECT_EQ(v, "altSecret");

  panel.SetMasterKey("1234");
  std::string reply;
  // The masterkey argument is the old key, then the new one, four digits each: 1234, then 9876.
  EXPECT_TRUE(dev->SendRawCommandReply("+masterkey12349876", reply, 2000));
  EXPECT_EQ(panel.MasterKey(), "9876");

  const std::string all = log.All();
  // Neither the whole argument nor the new key alone may appear anywhere in the log.
  for (const char* secret : {"S3cretPw", "gprsSecret", "altSecret", "12349876", "9876"})
    EXPECT_EQ(all.find(secret), std::string::npos) << secret << "\n" << all;
  // Outgoing lines are logged after #Modem<-: and incoming lines after @Modem->:. A masked
  // argument shows as stars, and a value read back is masked after the word's >.
  EXPECT_NE(all.find("#Modem<-: +servpswd********"), std::string::npos) << all;
  EXPECT_NE(all.find("#Modem<-: +masterkey********"), std::string::npos) << all;
  EXPECT_NE(all.find("#Modem<-: +gprspsw1\r\n"), std::string::npos) << all;  // a read has no argument
  EXPECT_NE(all.find("servpswd>********"), std::string::npos) << all;
  EXPECT_NE(all.find("@Modem->: "), std::string::npos);

  // Other words are logged as they stand.
  EXPECT_TRUE(dev->WriteGApn("internet"));
  EXPECT_NE(log.All().find("#Modem<-: +GAPNinternet\r\n"), std::string::npos);
}

TEST_F(DevKorvantTest, MaskingHoldsForEchoedLinesAndEveryTry) {
  VirtualPanel::ReplyLayout layout;
  // With echo and a plus before the word, the panel's echo of the sent line must be masked too.
  layout.echo = true;
  layout.plusBeforeWord = true;
  panel.SetLayout(layout);
  EXPECT_TRUE(dev->WriteServPassword("Echoed99"));
  std::string v;
  EXPECT_TRUE(dev->ReadServPassword(v));
  EXPECT_EQ(v, "Echoed99");
  EXPECT_EQ(log.All().find("Echoed99"), std::string::npos) << log.All();

  // A secret holding the letters "OK" is masked whole, echoed or read back, with
  // the panel's "OK" on the value's line or on its own.
  for (bool okOnValueLine : {false, true}) {
    layout.okOnValueLine = okOnValueLine;
    panel.SetLayout(layout);
    log.Clear();
    EXPECT_TRUE(dev->WriteGprsPassword("abOKtail42"));
    EXPECT_EQ(panel.Value("gprspswd"), "abOKtail42");
    EXPECT_TRUE(dev->ReadGprsPassword(v));
    EXPECT_EQ(v, "abOKtail42");
    // A mask that stopped at the letters OK would leave tail42 in the log.
    EXPECT_EQ(log.All().find("tail42"), std::string::npos) << log.All();
  }

  ShortTimeouts();
  log.Clear();
  // Three unanswered tries, so each resend of the password must be masked as well.
  panel.AddFault(VirtualPanel::Fault::NoReply("+servpswd", 3));
  EXPECT_FALSE(dev->WriteServPassword("Lost7777"));
  const auto lines = log.Lines();
  int sent = 0;
  for (const std::string& l : lines) {
    EXPECT_EQ(l.find("Lost7777"), std::string::npos) << l;
    // The sent line is counted only in its masked form, so a count of three means every try was
    // logged masked.
    if (l == "#Modem<-: +servpswd********\r\n") ++sent;
  }
  EXPECT_EQ(sent, 3);
}

}  // namespace
