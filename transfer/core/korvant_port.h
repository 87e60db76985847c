#pragma once
// The device session's own serial transport over termios: open and set up the
// port, pulse RTS, write, and collect replies through its receive thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

class ReceiveDataThread;

class TKorvantPort {
 public:
  using TLog = std::function<void(const std::string&)>;

  explicit TKorvantPort(TLog log);
  ~TKorvantPort();
  TKorvantPort(const TKorvantPort&) = delete;
  TKorvantPort& operator=(const TKorvantPort&) = delete;

  // Opens the port and sets it up (baud, 8 data bits, no parity, stop bits,
  // raw), empties its buffers, pulses RTS and sets the read time-outs. On failure PortError() tells the
  // failed step; a port that was opened stays open until ClosePort.
  bool OpenPort(const std::string& name, int baud, int byteSize, int stopBits, int parity,
                int rtsPulseMs);
  const std::string& PortError() const { return portError_; }

  bool StartReceiver();
  // Stops the receive thread and closes the port.
  void ClosePort();

  // Writes every byte; the number written.
  std::size_t WritePort(std::string_view bytes);

  std::string TakeData();
  void StartCollect();
  void StopCollect();
  void WaitData(int ms);  // blocks until bytes arrive or ms pass
  bool LineLost() const;

 private:
  bool SetupPort(int baud, int byteSize, int stopBits, int parity);
  bool PulseRTS(int pulseMs);
  bool SetupTimeouts();
  void Log(const std::string& text) const {
    if (log_) log_(text);
  }

  TLog log_;
  int fd_ = -1;
  std::string portError_;
  std::unique_ptr<ReceiveDataThread> receiver_;
};
