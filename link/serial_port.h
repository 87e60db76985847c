#pragma once
// The serial port component: one serial device (a tty) opened exclusively,
// its line settings in four settings objects, byte reads and writes that wait
// on the descriptor up to their time-out, the driver queue counts, and an
// event thread that watches the device while the port is open.
//
// Every failure raises EDeviceError (link/device_error.h). A modem-control
// request that the device cannot carry (a pseudo-terminal has no modem lines)
// is no failure.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "link/comm_settings.h"
#include "link/comm_types.h"
#include "link/device_error.h"

class TCommEventThread;
struct termios;
class TCustomComm;

inline constexpr int INVALID_HANDLE_VALUE = -1;

// Milliseconds of a monotonic clock, truncated to 32 bits; elapsed times are
// taken as unsigned 32-bit differences so that a wrap never ends a wait early.
uint32_t CommTickCount();

// A component linked to a port: it receives the port's events before or after
// the port itself and may hold a lock that the port honours.
class TCommLink {
 public:
  static constexpr uint8_t kBefore = 1;  // flags bit 0: events before the port
  static constexpr uint8_t kAfter = 2;   // flags bit 1: events after it
  virtual ~TCommLink() = default;
  uint8_t Flags = 0;
  uint8_t Lock = 0;
  virtual void DoCommEvent(TCustomComm* port, TDeviceEvents events) = 0;
  // The port is going away or asks this component to let go of it.
  virtual void Unlink(TCustomComm* port) = 0;
};

class TCustomComm {
 public:
  TCustomComm();
  virtual ~TCustomComm();  // closes an open port without raising
  TCustomComm(const TCustomComm&) = delete;
  TCustomComm& operator=(const TCustomComm&) = delete;

  // Opens DeviceName ("/dev/ttyUSB0", or a bare name taken under /dev/) for
  // reading and writing, exclusively, and applies every setting. Raises code 2
  // when already open, 65535 when the device cannot be opened (port stays
  // closed), 3/6/7 when a setting is refused (port stays open).
  virtual bool Open();
  // Raises code 1 when the port is closed.
  virtual void Close();
  // Opened, the queue counts, the timed reads and writes, the input wait and RTS
  // are the whole of what the port worker asks of a line; they are virtual so
  // that a test can put a line of its own under the port worker (the reply
  // fuzzer feeds reply bytes that way, without a pseudo-terminal).
  virtual bool Opened() const { return FHandle != INVALID_HANDLE_VALUE; }
  int Handle() const { return FHandle; }

  // Which 0: bytes waiting in the input queue; 1: bytes in the output queue;
  // any other value: 0. Raises code 1 when closed.
  virtual uint32_t GetQueueCount(int which);

  // Writes up to count bytes; returns how many went out before the time-out.
  virtual uint32_t SendWithTimeout(const void* buffer, uint32_t count, uint32_t timeoutMs);
  uint32_t Send(const void* buffer, uint32_t count);  // OutputTimeout of Buffers
  bool SendByte(uint8_t b);
  // Reads up to count bytes; returns how many arrived before the time-out.
  virtual uint32_t ReadWithTimeout(void* buffer, uint32_t count, uint32_t timeoutMs);
  uint32_t Read(void* buffer, uint32_t count);  // InputTimeout of Buffers
  bool ReadByte(uint8_t& b);                    // b untouched when nothing came

  // Waits up to timeoutMs until input is waiting (returns at once when some
  // already is). True when input is waiting. Never raises; False when closed.
  // A hung-up device waits out the time instead of spinning.
  virtual bool WaitForInput(uint32_t timeoutMs);

  // Raises or drops the RTS line once. False when the device has no modem
  // lines or refuses the request.
  virtual bool SetRTSLine(bool high);

  // Bit 0 while OnSend runs, bit 1 while OnRead runs; 3 while closed.
  virtual uint8_t GetLockState();
  void DispatchEvents(TDeviceEvents events);

  void Link(TCommLink* link);  // not owned
  void Unlink(TCommLink* link);

  // Settings. Changes made while open are applied to the device at once.
  TBaudRate BaudRate() const;
  void SetBaudRate(TBaudRate v);
  uint32_t BaudValue() const;
  void SetBaudValue(uint32_t v);  // only while BaudRate is brCustom
  TCommBuffers& Buffers() { return *FBuffers; }
  void SetBuffers(const TCommBuffers& v) { FBuffers->Assign(v); }
  TCommDataControl& DataControl() { return *FDataControl; }
  void SetDataControl(const TCommDataControl& v) { FDataControl->Assign(v); }
  TCommEventChars& EventChars() { return *FEventChars; }
  void SetEventChars(const TCommEventChars& v) { FEventChars->Assign(v); }
  TCommTimeoutsEx& Timeouts() { return *FTimeouts; }
  void SetTimeouts(const TCommTimeoutsEx& v) { FTimeouts->Assign(v); }
  const std::string& DeviceName() const { return FDeviceName; }
  void SetDeviceName(const std::string& v);  // ignored while open
  TDTRSettings DTRSettings() const;
  void SetDTRSettings(TDTRSettings v);  // only with fcCustom
  TRTSSettings RTSSettings() const;
  void SetRTSSettings(TRTSSettings v);  // only with fcCustom
  TXOnXOffSettings XOnXOffSettings() const;
  void SetXOnXOffSettings(TXOnXOffSettings v);  // only with fcCustom
  TDeviceEvents MonitorEvents() const;
  void SetMonitorEvents(TDeviceEvents v);
  TFlowControl FlowControl() const { return FFlowControl; }
  void SetFlowControl(TFlowControl v);
  TCommOptions Options() const;
  void SetOptions(TCommOptions v);
  bool Synchronize() const { return FSynchronize; }
  void SetSynchronize(bool v) { FSynchronize = v; }

  // Handlers, unset by default. Assigning OnCommEvent or OnData makes the
  // event thread watch the input.
  void SetOnCommEvent(TCommEvent h);
  void SetOnData(TDataEvent h);
  TNotifyEvent OnRead;
  TNotifyEvent OnSend;
  // How an event is carried to the main thread when Synchronize is set: the
  // program installs a call that runs the given function on its main thread
  // and returns when it has run. Unset: events are delivered on the event thread.
  // Install it (and set Synchronize) before the port opens; the main thread's
  // Close and destruction wait for the event thread, so that wait must keep
  // serving these calls.
  std::function<void(const std::function<void()>&)> MainThreadCall;

 protected:
  virtual void DoCommEvent(TDeviceEvents events);
  virtual void DoData(uint32_t received);

 private:
  friend class TCommDataControl;
  friend class TCommBuffers;
  friend class TCommEventChars;
  friend class TCommTimeoutsEx;
  friend class TCommEventThread;

  void ApplyControlBlock();
  void ApplyBuffers();
  void ApplyTimeouts();
  void ApplyFlowPreset();
  TDTRSettings AdjustDTR(TDTRSettings v) const;
  bool Listening();  // a handler or a linked component wants the input watched
  std::vector<TCommLink*> Links();  // a copy, taken under the lock
  bool ReadLiveLine(termios& tio) const;
  void CloseDescriptor();

  int FHandle = INVALID_HANDLE_VALUE;
  TBaudRate FBaudRate = br9600;
  uint32_t FBaudValue = 9600;
  std::unique_ptr<TCommBuffers> FBuffers;
  std::unique_ptr<TCommDataControl> FDataControl;
  std::string FDeviceName = "COM2";
  TDTRSettings FDTRSettings;
  std::unique_ptr<TCommEventChars> FEventChars;
  TDeviceEvents FMonitorEvents{deChar, deFlag, deOutEmpty};
  TFlowControl FFlowControl = fcNone;
  TCommOptions FOptions;
  TRTSSettings FRTSSettings;
  bool FSynchronize = true;
  std::unique_ptr<TCommTimeoutsEx> FTimeouts;
  TXOnXOffSettings FXOnXOffSettings;
  TCommEvent FOnCommEvent;
  TDataEvent FOnData;
  std::unique_ptr<TCommEventThread> FEventThread;
  uint8_t FLockBits = 0;
  std::atomic<bool> FDestroying{false};  // read by the event thread
  std::vector<TCommLink*> FLinks;
  mutable std::mutex FHandlerLock;  // handlers, links, monitored events: read by the event thread
};

// The component the port worker creates.
class TXComm : public TCustomComm {};
