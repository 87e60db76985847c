#pragma once
// The four settings objects of the serial component. Each belongs to a port
// (or to none, as a free-standing value to assign); a change made while the
// port is open is applied to the device at once, and while it is open the
// getters report the device's live values where the device has them.
#include <cstdint>

#include "link/comm_types.h"

class TCustomComm;

class TCommSettings {
 public:
  explicit TCommSettings(TCustomComm* owner) : FComm(owner) {}
  virtual ~TCommSettings() = default;
  TCustomComm* Comm() const { return FComm; }

 protected:
  bool OwnerOpen() const;
  TCustomComm* FComm;  // not owned; may be null
};

class TCommDataControl : public TCommSettings {
 public:
  explicit TCommDataControl(TCustomComm* owner = nullptr) : TCommSettings(owner) {}
  // Copies the stored values of src into this object (no-op on itself) and
  // re-applies the control block while the owner is open.
  void Assign(const TCommDataControl& src);

  TDataBits DataBits() const;
  void SetDataBits(TDataBits v);
  TParity Parity() const;
  void SetParity(TParity v);
  TStopBits StopBits() const;
  void SetStopBits(TStopBits v);

 private:
  friend class TCustomComm;
  TDataBits FDataBits = db8;
  TParity FParity = paNone;
  TStopBits FStopBits = sb1;
};

class TCommBuffers : public TCommSettings {
 public:
  static constexpr uint16_t kMinSize = 128;
  static constexpr uint16_t kMaxSize = 4096;

  explicit TCommBuffers(TCustomComm* owner = nullptr) : TCommSettings(owner) {}
  void Assign(const TCommBuffers& src);

  // Queue sizes in bytes; a new value is clamped to kMinSize..kMaxSize and,
  // when that changes it and the owner is open, the queues are purged.
  uint16_t InputSize() const;
  void SetInputSize(uint16_t v);
  uint16_t OutputSize() const;
  void SetOutputSize(uint16_t v);
  // Time-outs (ms) of Read and Send.
  uint16_t InputTimeout() const { return FInputTimeout; }
  void SetInputTimeout(uint16_t v) { FInputTimeout = v; }
  uint16_t OutputTimeout() const { return FOutputTimeout; }
  void SetOutputTimeout(uint16_t v) { FOutputTimeout = v; }

 private:
  friend class TCustomComm;
  void SetSize(int index, uint16_t v);
  uint16_t FInputSize = 2048;
  uint16_t FOutputSize = 2048;
  uint16_t FInputTimeout = 500;
  uint16_t FOutputTimeout = 500;
};

class TCommEventChars : public TCommSettings {
 public:
  explicit TCommEventChars(TCustomComm* owner = nullptr) : TCommSettings(owner) {}
  void Assign(const TCommEventChars& src);

  // Index 0..4: XonChar, XoffChar, EofChar, ErrorChar, EventChar.
  unsigned char Char(int index) const;
  void SetChar(int index, unsigned char v);
  unsigned char XonChar() const { return Char(0); }
  void SetXonChar(unsigned char v) { SetChar(0, v); }
  unsigned char XoffChar() const { return Char(1); }
  void SetXoffChar(unsigned char v) { SetChar(1, v); }
  unsigned char EofChar() const { return Char(2); }
  void SetEofChar(unsigned char v) { SetChar(2, v); }
  unsigned char ErrorChar() const { return Char(3); }
  void SetErrorChar(unsigned char v) { SetChar(3, v); }
  unsigned char EventChar() const { return Char(4); }
  void SetEventChar(unsigned char v) { SetChar(4, v); }

 private:
  friend class TCustomComm;
  unsigned char FChars[5] = {17, 19, 0, 0, 10};
};

// Driver time-outs (ms). The POSIX port waits with its own time-outs, so the
// values are kept and reported but steer nothing of the device.
class TCommTimeoutsEx : public TCommSettings {
 public:
  explicit TCommTimeoutsEx(TCustomComm* owner = nullptr) : TCommSettings(owner) {}
  void Assign(const TCommTimeoutsEx& src);

  // Index 0..4: ReadInterval, ReadMultiplier, ReadConstant, WriteMultiplier, WriteConstant.
  uint32_t Value(int index) const { return FValues[index]; }
  void SetValue(int index, uint32_t v);
  uint32_t ReadInterval() const { return Value(0); }
  void SetReadInterval(uint32_t v) { SetValue(0, v); }
  uint32_t ReadMultiplier() const { return Value(1); }
  void SetReadMultiplier(uint32_t v) { SetValue(1, v); }
  uint32_t ReadConstant() const { return Value(2); }
  void SetReadConstant(uint32_t v) { SetValue(2, v); }
  uint32_t WriteMultiplier() const { return Value(3); }
  void SetWriteMultiplier(uint32_t v) { SetValue(3, v); }
  uint32_t WriteConstant() const { return Value(4); }
  void SetWriteConstant(uint32_t v) { SetValue(4, v); }

 private:
  friend class TCustomComm;
  uint32_t FValues[5] = {1, 0, 1, 0, 1};
};
