/*
 * Each setter stores its value and returns early when nothing changes. It pushes the change to the
 * owner's Apply function only while the owner is open. The line-format getters and the Xon/Xoff
 * getters read the live termios when ReadLiveLine succeeds and otherwise fall back to the stored
 * value. Assign copies only stored fields.
 */
#include "link/comm_settings.h"

#include <termios.h>

#include <algorithm>

#include "link/serial_port.h"

bool TCommSettings::OwnerOpen() const { return FComm != nullptr && FComm->Opened(); }

// ---- line format ----

void TCommDataControl::Assign(const TCommDataControl& src) {
  // Assigning an object to itself would re-apply the device settings for nothing, so it returns.
  if (&src == this) return;
  FDataBits = src.FDataBits;
  FParity = src.FParity;
  FStopBits = src.FStopBits;
  if (OwnerOpen()) FComm->ApplyControlBlock();
}

TDataBits TCommDataControl::DataBits() const {
  termios tio;
  // A character size other than CS5, CS6 or CS7 is reported as 8 data bits.
  if (!FComm || !FComm->ReadLiveLine(tio)) return FDataBits;
  switch (tio.c_cflag & CSIZE) {
    case CS5: return db5;
    case CS6: return db6;
    case CS7: return db7;
    default: return db8;
  }
}

void TCommDataControl::SetDataBits(TDataBits v) {
  if (v == FDataBits) return;
  FDataBits = v;
  if (OwnerOpen()) FComm->ApplyControlBlock();
}

TParity TCommDataControl::Parity() const {
  termios tio;
  if (!FComm || !FComm->ReadLiveLine(tio)) return FParity;
  if (!(tio.c_cflag & PARENB)) return paNone;
#ifdef CMSPAR
  // With CMSPAR set, the parity is stuck at one level: PARODD means mark and its absence means
  // space.
  if (tio.c_cflag & CMSPAR) return (tio.c_cflag & PARODD) ? paMark : paSpace;
#endif
  return (tio.c_cflag & PARODD) ? paOdd : paEven;
}

void TCommDataControl::SetParity(TParity v) {
  if (v == FParity) return;
  FParity = v;
  if (OwnerOpen()) FComm->ApplyControlBlock();
}

TStopBits TCommDataControl::StopBits() const {
  termios tio;
  if (!FComm || !FComm->ReadLiveLine(tio)) return FStopBits;
  if (!(tio.c_cflag & CSTOPB)) return sb1;
  // CSTOPB together with 5 data bits is reported as 1.5 stop bits; with any other size it is 2.
  return (tio.c_cflag & CSIZE) == CS5 ? sb1p5 : sb2;
}

void TCommDataControl::SetStopBits(TStopBits v) {
  if (v == FStopBits) return;
  FStopBits = v;
  if (OwnerOpen()) FComm->ApplyControlBlock();
}

// ---- buffers ----

void TCommBuffers::Assign(const TCommBuffers& src) {
  if (&src == this) return;
  FInputSize = src.FInputSize;
  FOutputSize = src.FOutputSize;
  FInputTimeout = src.FInputTimeout;
  FOutputTimeout = src.FOutputTimeout;
  if (OwnerOpen()) FComm->ApplyBuffers();
}

// The device reports no queue sizes of its own, so the stored ones stand.
uint16_t TCommBuffers::InputSize() const { return FInputSize; }
uint16_t TCommBuffers::OutputSize() const { return FOutputSize; }
void TCommBuffers::SetInputSize(uint16_t v) { SetSize(0, v); }
void TCommBuffers::SetOutputSize(uint16_t v) { SetSize(1, v); }

void TCommBuffers::SetSize(int index, uint16_t v) {
  // Clamping comes before the comparison: 100 becomes 128, and 5000 becomes 4096, which changes
  // nothing when 4096 is already stored.
  const uint16_t clamped = std::clamp(v, kMinSize, kMaxSize);
  uint16_t& stored = index == 0 ? FInputSize : FOutputSize;
  if (clamped == stored) return;
  stored = clamped;
  if (OwnerOpen()) FComm->ApplyBuffers();
}

// ---- event characters ----

void TCommEventChars::Assign(const TCommEventChars& src) {
  if (&src == this) return;
  std::copy(std::begin(src.FChars), std::end(src.FChars), std::begin(FChars));
  if (OwnerOpen()) FComm->ApplyControlBlock();
}

unsigned char TCommEventChars::Char(int index) const {
  termios tio;
  // Only Xon and Xoff exist in the device's c_cc; EOF, error and event characters always come from
  // the stored array.
  if (index <= 1 && FComm && FComm->ReadLiveLine(tio))
    return tio.c_cc[index == 0 ? VSTART : VSTOP];
  return FChars[index];
}

void TCommEventChars::SetChar(int index, unsigned char v) {
  if (FChars[index] == v) return;
  FChars[index] = v;
  if (OwnerOpen()) FComm->ApplyControlBlock();
}

// ---- time-outs ----

void TCommTimeoutsEx::Assign(const TCommTimeoutsEx& src) {
  if (&src == this) return;
  std::copy(std::begin(src.FValues), std::end(src.FValues), std::begin(FValues));
  if (OwnerOpen()) FComm->ApplyTimeouts();
}

void TCommTimeoutsEx::SetValue(int index, uint32_t v) {
  if (FValues[index] == v) return;
  FValues[index] = v;
  if (OwnerOpen()) FComm->ApplyTimeouts();
}
