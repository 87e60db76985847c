// Panel replies through the whole exchange: the port worker's reading (dropped
// bytes, the "NOK" cut, CP1251), the modem worker's wait (fatal words, "error",
// the expected text), the command set's value extraction and every value reader
// of its table, the history range reads and their cache, the modem's single
// commands, the receiver packet wait, and what the controller makes of the
// version and "+typepan" values.
//
// Input: a flags byte (new-line panel, protocol family), the number of
// operations, three bytes per operation (which one, two arguments), then the
// far end's script (support.h: replies split by 0x1E, pieces by 0x1F).
// The operations run in turn on one command set until the script runs out.
#include <algorithm>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "config/session/panel_identity.h"
#include "support.h"
#include "link/com_port_worker.h"
#include "link/dev_korvant.h"
#include "link/history_record.h"
#include "link/modem_worker.h"

namespace {

class TLineLog : public TLogWriter {
 public:
  void Write(const std::string& Text) override { Lines.push_back(Text); }
  std::vector<std::string> Lines;
};

constexpr uint16_t kFamilies[] = {0, 46, 103, 118, 128, 130, 205, 501, 502};

// A reader that fails leaves its output as it was.
template <class T, class Read>
void Unchanged(Read read, T sentinel) {
  T value = sentinel;
  if (!read(value)) FUZZ_CHECK(value == sentinel);
}

void TextReader(bool (TDevKorvant::*read)(std::string&), TDevKorvant& dev) {
  Unchanged<std::string>([&](std::string& v) { return (dev.*read)(v); }, "\x01sentinel");
}
void IntReader(bool (TDevKorvant::*read)(int32_t&), TDevKorvant& dev) {
  Unchanged<int32_t>([&](int32_t& v) { return (dev.*read)(v); }, 0x5A5A5A5A);
}
void FlagReader(bool (TDevKorvant::*read)(bool&), TDevKorvant& dev, bool sentinel) {
  Unchanged<bool>([&](bool& v) { return (dev.*read)(v); }, sentinel);
}
void MaskReader(bool (TDevKorvant::*read)(TFlags7&), TDevKorvant& dev) {
  const TFlags7 sentinel{true, false, true, false, true, false, true};
  Unchanged<TFlags7>([&](TFlags7& v) { return (dev.*read)(v); }, sentinel);
}

// Every cached line named with four hex digits is found under its index.
void CacheConsistent(const TDevKorvant& dev) {
  const TRecordLines lines = dev.RecordCacheLines();
  FUZZ_CHECK(lines.size() == dev.RecordCacheCount());
  for (const std::string& line : lines) {
    const std::string_view name = RecordLineName(line);
    if (!RecordLineHasName(line) || name.size() != 4 ||
        !std::all_of(name.begin(), name.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); }))
      continue;
    const auto index = static_cast<uint16_t>(std::stoul(std::string(name), nullptr, 16));
    int position = -1;
    FUZZ_CHECK(dev.FindCachedRecord(index, position));
    const std::string_view found = RecordLineName(dev.CachedLine(position));
    FUZZ_CHECK(found.size() == 4 &&
               std::stoul(std::string(found), nullptr, 16) == index);
  }
}

// Reads records; when all of them were cached nothing goes over the line.
void ReadRecords(TDevKorvant& dev, const TFeedComm& line, int first, int count) {
  const int max = TDevKorvant::MaxRecordIndex(dev.FFamilyCode);
  first %= max + 1;
  bool allCached = first + count - 1 <= max;
  for (int i = first; allCached && i < first + count; ++i) {
    int position;
    allCached = dev.FindCachedRecord(static_cast<uint16_t>(i), position);
  }
  const size_t written = line.Written().size();
  TRecordLines lines;
  dev.ReadRecords(first, count, lines);
  if (allCached) FUZZ_CHECK(line.Written().size() == written && lines.size() == static_cast<size_t>(count));
  CacheConsistent(dev);
}

// What the controller derives from an identification value.
void Identify(const std::string& version, const std::string& typePan) {
  (void)TDevKorvant::IsVersionSupported(version);
  try {
    const TFirmwareNumbers n = ParseFirmwareNumbers(version);
    const uint16_t family = FamilyCodeFor(n.major, n.minor);
    FUZZ_CHECK(std::find(std::begin(kFamilies), std::end(kFamilies), family) != std::end(kFamilies));
  } catch (const std::invalid_argument&) {
  }
  try {
    const TTypePanInfo info = DecodeTypePan(typePan);
    FUZZ_CHECK(info.modelIndex == 0 || !info.modelCaption.empty());
  } catch (const std::invalid_argument&) {
  }
}

// The written line never shows a password in the log.
void SecretWrite(TDevKorvant& dev, const TLineLog& log, const std::string& secret) {
  const size_t before = log.Lines.size();
  dev.WriteGprsPassword(secret);
  if (secret.size() < 4) return;
  for (size_t i = before; i < log.Lines.size(); ++i)
    if (log.Lines[i].rfind("#Modem<-: ", 0) == 0)
      FUZZ_CHECK(log.Lines[i].find(secret) == std::string::npos ||
                 std::string("#Modem<-: +gprspswd********\r\n").find(secret) != std::string::npos);
}

using TOp = std::function<void(TDevKorvant&, uint8_t, uint8_t)>;

struct TSession {
  TFeedComm* line;
  TLineLog log;
  std::unique_ptr<TComPortWorker> port;
  std::unique_ptr<TModemWorker> modem;
  std::unique_ptr<TDevKorvant> dev;
};

std::vector<TOp> Operations(TSession& s) {
  using D = TDevKorvant;
  std::vector<TOp> ops;
  for (auto r : {&D::ReadImei, &D::ReadTypePan, &D::ReadRtvFunc, &D::ReadGPhone, &D::ReadGPhone1,
                 &D::ReadGApn, &D::ReadGApn1, &D::ReadGprsName, &D::ReadGprsName1,
                 &D::ReadGprsPassword, &D::ReadGprsPassword1, &D::ReadIpAddress,
                 &D::ReadIpAddress1, &D::ReadServPassword, &D::ReadMainDns0, &D::ReadMainDns1,
                 &D::ReadAltDns0, &D::ReadAltDns1, &D::ReadAlPhone, &D::ReadReg6Set,
                 &D::ReadReg7Set, &D::ReadInit5Mode, &D::ReadBSettings, &D::ReadSensFlow,
                 &D::ReadFreqSens, &D::ReadAlgFuel, &D::ReadDiSound, &D::ReadRtvMode, &D::ReadDisp,
                 &D::ReadKeySafe, &D::ReadNsPoint})
    ops.push_back([r](D& d, uint8_t, uint8_t) { TextReader(r, d); });
  for (auto r : {&D::ReadObject, &D::ReadLatitude, &D::ReadLongitude, &D::ReadTimeFix,
                 &D::ReadTimeGps, &D::ReadSafeModOn, &D::ReadTunFix, &D::ReadTimeGpRes,
                 &D::ReadFeedTime, &D::ReadFeedPause, &D::ReadIdent4Time, &D::ReadPoint})
    ops.push_back([r](D& d, uint8_t, uint8_t) { IntReader(r, d); });
  for (auto r : {&D::ReadTurn, &D::ReadQSafe, &D::ReadSafeModOff, &D::ReadUSupp,
                 &D::ReadGlonassEnabled, &D::ReadTSource, &D::ReadGprsEnabled, &D::ReadCashback,
                 &D::ReadTouchOn})
    ops.push_back([r](D& d, uint8_t a, uint8_t) { FlagReader(r, d, a & 1); });
  for (auto r : {&D::ReadZAct, &D::ReadZRen, &D::ReadFlagAct})
    ops.push_back([r](D& d, uint8_t, uint8_t) { MaskReader(r, d); });
  // Readers whose rows say what a failure or an odd value leaves.
  ops.push_back([](D& d, uint8_t, uint8_t) {
    int32_t port = 77;
    d.ReadIpPort(port);
    d.ReadIpPort1(port);
    bool flag = true;
    d.ReadIngEnabled(flag);
    d.ReadIdTm(flag);
    (void)d.ReadDoubleGps();
  });
  ops.push_back([](D& d, uint8_t a, uint8_t) {
    auto item = [&](auto read) { Unchanged<std::string>(read, "\x01sentinel"); };
    item([&](std::string& v) { return d.ReadAlPhoneItem(v, a % 2); });
    item([&](std::string& v) { return d.ReadIngNumber(a % 10, v); });
    item([&](std::string& v) { return d.ReadKey(v, a % 5); });
    std::string v;
    d.SendRtvModeCode(a & 1 ? "01" : "09", v);
  });
  ops.push_back([](D& d, uint8_t, uint8_t) {
    TFlags7 flags{};
    int32_t mode = -7;
    if (d.ReadFlagRen(flags, mode)) FUZZ_CHECK(mode >= 1 && mode <= 256);
    else FUZZ_CHECK(mode == -7);
    const int32_t m = d.ReadFlagRenMode();
    FUZZ_CHECK(m >= 1 && m <= 256);
  });
  ops.push_back([](D& d, uint8_t a, uint8_t b) {
    uint8_t m1 = a % 4, m2 = b % 4;
    bool andLogic = false;
    d.ReadAlLogic(m1, m2, andLogic);
    FUZZ_CHECK(m1 <= 3 && m2 <= 3);
    bool o1 = false, o2 = false;
    d.ReadOuts(o1, o2);
    int32_t input = 99;
    if (d.ReadRtvFlag(input)) FUZZ_CHECK(input >= 0 && input <= 6);
    else FUZZ_CHECK(input == 99);
    TFlags8 t{}, r{};
    d.ReadMFlag(t, r);
  });
  ops.push_back([](D& d, uint8_t, uint8_t) {
    std::string version, typePan;
    d.ReadVersion(version);
    d.ReadTypePan(typePan);
    Identify(version, typePan);
  });
  ops.push_back([&s](D& d, uint8_t a, uint8_t b) {
    ReadRecords(d, *s.line, a * 257 + b, 1 + (b % 40));
  });
  ops.push_back([](D& d, uint8_t a, uint8_t b) {
    const int first = (a * 256 + b) % (TDevKorvant::MaxRecordIndex(d.FFamilyCode) + 1);
    TRecordLines lines;
    d.ReadRecordRange(first, first + b % 16, lines);
    CacheConsistent(d);
  });
  ops.push_back([](D& d, uint8_t a, uint8_t) {
    if (d.EraseHistory()) FUZZ_CHECK(d.RecordCacheCount() == 0 && d.HistoryPointer() == 0);
    if (a & 1) d.DropCachedRecord(a);
    CacheConsistent(d);
  });
  ops.push_back([](D& d, uint8_t, uint8_t) {
    d.CableConnect();
    std::string reply;
    d.SendRawCommandReply("+masterkey12345678", reply, 2000);
    d.SendCommandShort("BL", reply, true);
    d.WriteObject(50);
  });
  ops.push_back([&s](D& d, uint8_t a, uint8_t) {
    const std::string secrets[] = {"BOOK1234", "pass", "OKOK", "gprspswd"};
    SecretWrite(d, s.log, secrets[a % 4]);
  });
  // The modem's single commands and the port worker's own waits.
  ops.push_back([&s](D&, uint8_t a, uint8_t) {
    TModemWorker& m = *s.modem;
    switch (a % 7) {
      case 0: m.Reset(); break;
      case 1: m.SendAT(); break;
      case 2: m.CheckRegistration(); break;
      case 3: m.SetBearer(); break;
      case 4: m.Dial(); break;
      case 5: m.HangUp(); break;
      default: m.EscapeToCommand(); break;
    }
  });
  ops.push_back([&s](D&, uint8_t a, uint8_t b) {
    s.port->WriteString("GPSACCESS_ON\r\n");
    std::string reply;
    const char* expected[] = {"OK", "CONNECT", "BootLdr", "\r\n"};
    s.port->WaitForText(reply, 5000, expected[a % 4]);
    std::vector<uint8_t> packet;
    if (s.port->WaitPacket(packet, b, 6 + a % 40, 200))
      FUZZ_CHECK(packet.size() == static_cast<size_t>(std::max(6 + a % 40, 0)) &&
                 std::equal(packet.begin(), packet.begin() + 4, "PSGG") && packet[4] == b);
  });
  return ops;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  TFuzzInput in(Data, Size);
  const uint8_t flags = in.Byte();
  const int count = 1 + in.Byte() % 8;
  std::vector<std::array<uint8_t, 3>> steps;
  for (int i = 0; i < count; ++i) steps.push_back({in.Byte(), in.Byte(), in.Byte()});

  TSession s;
  s.line = new TFeedComm(in.Rest());
  s.port = std::make_unique<TComPortWorker>(s.line, &s.log, true);
  s.modem = std::make_unique<TModemWorker>(s.port.get(), "+70000000000", true, &s.log, false);
  s.modem->RtsPulseMs = 0;
  s.modem->EscapePauseMs = 0;
  s.dev = std::make_unique<TDevKorvant>(s.modem.get());
  s.dev->FNewFlag = flags & 1;
  s.dev->FFamilyCode = kFamilies[(flags >> 1) % std::size(kFamilies)];

  const std::vector<TOp> ops = Operations(s);
  for (const auto& step : steps) {
    try {
      ops[step[0] % ops.size()](*s.dev, step[1], step[2]);
    } catch (const TModemException&) {
      // A fatal modem word or a third "error": the session would end here.
    } catch (const TFeedEnd&) {
      break;
    }
    CacheConsistent(*s.dev);
  }
  return 0;
}
