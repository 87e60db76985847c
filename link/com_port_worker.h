#pragma once
// The line layer over one serial port: opens it at the panel's line settings,
// collects what has arrived, waits for a text or for a binary receiver
// packet, writes texts, drives RTS, and logs through a TLogWriter.
//
// Texts are UTF-8 inside the program and CP1251 on the line; this class is
// the one place where the serial line's text is converted. Binary packets
// (WaitPacket) are handed back unconverted.
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "link/log_writer.h"
#include "link/serial_port.h"

class TComPortWorker {
 public:
  // Pause between two polls of a wait (ms); a poll comes early when bytes arrive.
  static constexpr int kPollPauseMs = 50;

  // Creates the serial component (closed) for portName at the panel's line
  // settings: baud index 0 = 19200, 1 = 9600, any other = 115200 bit/s;
  // 8 data bits, no parity, 1 stop bit, no flow control, 10 ms read and write
  // time-outs. log may be null. With ownsComm the component is freed here;
  // otherwise whoever made the worker frees Comm().
  TComPortWorker(const std::string& portName, int baudIndex, TLogWriter* log, bool ownsComm);
  // Over a serial component that the caller built and set up (tests put a line
  // of their own here); freed here with ownsComm.
  TComPortWorker(TXComm* comm, TLogWriter* log, bool ownsComm);
  virtual ~TComPortWorker();
  TComPortWorker(const TComPortWorker&) = delete;
  TComPortWorker& operator=(const TComPortWorker&) = delete;

  // Closes the port when open; does nothing otherwise.
  void Close();
  // Close, then open. EDeviceError of the open propagates.
  void Reopen();

  // The text that has arrived: bytes 0 and 255 dropped, every refusal "NOK"
  // cut out (panelreply::CutRefusals; the text around it is kept whole).
  // Raises EDeviceError code 1 on a closed port.
  void ReadAvailable(std::string& s);
  // Waits up to timeoutMs for `expected` (Latin letters compared without
  // case). Reply holds everything received up to the matching byte. False on
  // time-out, on a closed port, or at the next poll after FAbort is set.
  bool WaitForText(std::string& reply, int timeoutMs, const std::string& expected);
  // Reads at most maxReads single bytes (10 ms each) looking for the header
  // "PSGG", id, 0 and then the rest of a size-byte packet. True with exactly
  // the packet in data, header first; False with data empty.
  bool WaitPacket(std::vector<uint8_t>& data, uint8_t id, int size, int maxReads);
  // Writes s as it stands (no line end added), one byte at a time; a byte
  // that cannot go out within 10 ms is skipped.
  void WriteString(const std::string& s);
  // Writes the bytes as they stand, without the text conversion (binary
  // receiver packets), one at a time like WriteString.
  void WriteBytes(const std::string& bytes);
  void Log(const std::string& s);
  // Raise or drop RTS; a failure is logged ("Error SetRTS"/"Error ClrRTS") and
  // otherwise ignored (a pseudo-terminal has no RTS line).
  void SetRTS();
  void ClrRTS();

  // The pause between polls of a wait: up to ms milliseconds, ending as soon
  // as input is waiting.
  void PausePoll(int ms);

  TXComm* Comm() const { return FComm; }

  // Abort request for WaitForText; written by another thread.
  std::atomic<bool> FAbort{false};

 private:
  bool FOwnsComm;
  TLogWriter* FLog;  // not owned
  TXComm* FComm;
};
