/*
 * Sets up one TXComm at fixed line settings, then reads, waits and writes through it. Incoming
 * bytes 0 and 255 are dropped. Text is turned from CP1251 into UTF-8 only after the bytes are
 * gathered, while WaitPacket keeps raw bytes. Both waits poll the port in a loop and stop early
 * when the port closes. WaitForText also stops when another thread sets FAbort. The component is
 * deleted on destruction only when FOwnsComm was given.
 */
#include "link/com_port_worker.h"

#include <algorithm>
#include <thread>

#include "link/panel_refusal.h"
#include "platform/clock.h"
#include "platform/codepage.h"

namespace {

// Only ASCII a-z change, so Cyrillic UTF-8 bytes pass through untouched and the result keeps the
// input's byte length; WaitForText relies on this to keep reply and its upper-cased copy the same
// size.
std::string UpperLatin(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

bool Dropped(uint8_t b) { return b == 0 || b == 255; }

// The test is strictly greater, so with timeoutMs 0 a first pass still reads if the clock has not
// moved on a millisecond.
bool TimedOut(uint64_t start, int timeoutMs) {
  return static_cast<int64_t>(MonotonicMs() - start) > static_cast<int64_t>(timeoutMs);
}

}  // namespace

TComPortWorker::TComPortWorker(const std::string& portName, int baudIndex, TLogWriter* log, bool ownsComm)
    : FOwnsComm(ownsComm), FLog(log), FComm(new TXComm) {
  FComm->SetDeviceName(portName);
  FComm->DataControl().SetDataBits(db8);
  FComm->DataControl().SetParity(paNone);
  FComm->DataControl().SetStopBits(sb1);
  FComm->SetFlowControl(fcNone);
  FComm->EventChars().SetEventChar(13);
  FComm->Buffers().SetInputTimeout(10);
  FComm->Buffers().SetOutputTimeout(10);
  FComm->SetBaudRate(baudIndex == 0 ? br19200 : baudIndex == 1 ? br9600 : br115200);
}

TComPortWorker::TComPortWorker(TXComm* comm, TLogWriter* log, bool ownsComm)
    : FOwnsComm(ownsComm), FLog(log), FComm(comm) {}

TComPortWorker::~TComPortWorker() {
  if (FOwnsComm) delete FComm;
}

void TComPortWorker::Close() {
  if (FComm->Opened()) FComm->Close();
}

void TComPortWorker::Reopen() {
  Close();
  FComm->Open();
}

void TComPortWorker::ReadAvailable(std::string& s) {
  s.clear();
  std::string line;  // CP1251 as it came, less the dropped bytes
  uint8_t buf[4096];
  for (;;) {
    // Reads in chunks of at most 4096 bytes until the queue reports empty, so more than one
    // buffer's worth can arrive in a single call.
    const uint32_t queued = FComm->GetQueueCount(0);  // raises on a closed port
    if (queued == 0 || !FComm->Opened()) break;
    const uint32_t got =
        FComm->ReadWithTimeout(buf, std::min<uint32_t>(queued, sizeof buf), FComm->Buffers().InputTimeout());
    // A read that yields nothing ends the loop, so a port that reports queued bytes but delivers
    // none cannot spin here.
    if (got == 0) break;
    for (uint32_t i = 0; i < got; ++i)
      if (!Dropped(buf[i])) line.push_back(static_cast<char>(buf[i]));
  }
  // Refusals are cut while the text is still CP1251, before conversion.
  panelreply::CutRefusals(line, 0);
  s = Cp1251ToUtf8(line);
}

bool TComPortWorker::WaitForText(std::string& reply, int timeoutMs, const std::string& expected) {
  reply.clear();
  const uint64_t start = MonotonicMs();
  const std::string wanted = UpperLatin(expected);
  std::string upper;  // reply with its Latin letters upper-cased
  for (;;) {
    if (TimedOut(start, timeoutMs) || !FComm->Opened() || FAbort) return false;
    while (FComm->GetQueueCount(0) > 0 && FComm->Opened()) {
      uint8_t b;
      if (!FComm->ReadByte(b)) break;
      if (Dropped(b)) continue;
      // CP1251 is single-byte, so each byte is converted on its own into one character of one to
      // three UTF-8 bytes.
      const std::string ch = Cp1251ToUtf8(std::string(1, static_cast<char>(b)));
      reply += ch;
      upper += UpperLatin(ch);
      // Tested after every byte, so a new match can only end in this byte's
      // character: look at the tail alone and a long noisy wait stays linear.
      const size_t reach = wanted.size() + ch.size();
      // Example: wanted "OK" (2 bytes) and a 1-byte character give reach 3; with 10 bytes in upper
      // the search starts at offset 7.
      if (upper.find(wanted, upper.size() > reach ? upper.size() - reach : 0) != std::string::npos) return true;
    }
    // With an empty expected text this is true on the first pass, with reply possibly empty.
    if (upper.find(wanted) != std::string::npos) return true;
    PausePoll(kPollPauseMs);
  }
}

bool TComPortWorker::WaitPacket(std::vector<uint8_t>& data, uint8_t id, int size, int maxReads) {
  data.clear();
  const uint8_t header[6] = {'P', 'S', 'G', 'G', id, 0};
  std::vector<uint8_t> packet;
  bool headed = false;
  for (int round = 0; round < maxReads; ++round) {
    uint8_t b;
    // A closed port or a failed read still uses up a round, so maxReads bounds the whole wait.
    if (!FComm->Opened() || !FComm->ReadByte(b)) continue;
    packet.push_back(b);
    if (!headed) {
      if (packet.size() >= 6 && std::equal(packet.end() - 6, packet.end(), header)) {
        packet.assign(header, header + 6);  // whatever came before the header is noise
        headed = true;
      } else if (packet.size() > 64) {
        // The last 5 bytes may be the start of a header split across reads, so they are kept; the
        // buffer never grows past 65 bytes before a header is found.
        packet.erase(packet.begin(), packet.end() - 5);  // keep just what may start a header
      }
    }
    if (headed && static_cast<int>(packet.size()) >= size) {
      // size counts the 6 header bytes too.
      data.assign(packet.begin(), packet.begin() + std::max(size, 0));
      return true;
    }
  }
  return false;
}

void TComPortWorker::WriteString(const std::string& s) { WriteBytes(Utf8ToCp1251(s)); }

void TComPortWorker::WriteBytes(const std::string& bytes) {
  for (char c : bytes) {
    FComm->SendByte(static_cast<uint8_t>(c));  // a byte that cannot go out in 10 ms is skipped
    std::this_thread::yield();
  }
}

void TComPortWorker::Log(const std::string& s) {
  if (FLog) FLog->Write(s);
}

void TComPortWorker::SetRTS() {
  Log("SetRTS");
  if (!FComm->SetRTSLine(true)) Log("Error SetRTS");
}

void TComPortWorker::ClrRTS() {
  Log("ClrRTS");
  if (!FComm->SetRTSLine(false)) Log("Error ClrRTS");
}

void TComPortWorker::PausePoll(int ms) {
  // A zero or negative pause returns at once.
  if (ms <= 0) return;
  // On an open port the wait ends as soon as input arrives; on a closed port it can only sleep.
  if (FComm->Opened())
    FComm->WaitForInput(static_cast<uint32_t>(ms));
  else
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}
