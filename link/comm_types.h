#pragma once
// Value types of the serial component's settings: rates, line format, flow
// control sets and device event masks.
#include <cstdint>
#include <functional>
#include <initializer_list>

enum TBaudRate {
  br110, br300, br600, br1200, br2400, br4800, br9600, br14400, br19200, br38400,
  br56000, br57600, br115200, br128000, br256000, brCustom
};
// Bit/s of every rate but brCustom, in enumeration order.
inline constexpr uint32_t kBaudRateTable[15] = {110,   300,   600,   1200,   2400,   4800,   9600,  14400,
                                                19200, 38400, 56000, 57600, 115200, 128000, 256000};

enum TFlowControl { fcNone, fcRtsCts, fcDtrDsr, fcSoftware, fcCustom };
enum TDataBits { db4, db5, db6, db7, db8 };  // bits per byte = ordinal + 4
enum TParity { paNone, paOdd, paEven, paMark, paSpace };
enum TStopBits { sb1, sb1p5, sb2 };
// Element i is event bit 2^i of the device event mask.
enum TDeviceEvent {
  deChar, deFlag, deOutEmpty, deCTS, deDSR, deRLSD, deBreak, deError, deRing,
  dePrintError, deIn80Full, deProv1, deProv2
};
enum TRTSSetting { fsCTSOut, fsRTSEnabled, fsRTSHandshake };
enum TDTRSetting { fsDSROut, fsDTREnabled, fsDTRHandshake };
enum TXOnXOffSetting { fsInX, fsOutX };
enum TCommOption {
  coAbortOnError, coDiscardNull, coDSRSensitivity, coErrorChar, coParityCheck,
  coTXContinueOnXOff, coLeaveDTROpen
};

// A small set over an enumeration, held as a bit mask (element e is bit e).
template <typename E>
class TSet {
 public:
  constexpr TSet() = default;
  constexpr TSet(std::initializer_list<E> items) {
    for (E e : items) mask_ |= Bit(e);
  }
  static constexpr TSet FromMask(uint32_t mask) {
    TSet s;
    s.mask_ = mask;
    return s;
  }
  constexpr uint32_t Mask() const { return mask_; }
  constexpr bool Contains(E e) const { return (mask_ & Bit(e)) != 0; }
  constexpr bool Empty() const { return mask_ == 0; }
  constexpr TSet& Include(E e) { mask_ |= Bit(e); return *this; }
  constexpr TSet& Exclude(E e) { mask_ &= ~Bit(e); return *this; }
  constexpr TSet operator|(TSet o) const { return FromMask(mask_ | o.mask_); }
  constexpr TSet operator&(TSet o) const { return FromMask(mask_ & o.mask_); }
  constexpr bool operator==(const TSet&) const = default;

 private:
  static constexpr uint32_t Bit(E e) { return 1u << static_cast<unsigned>(e); }
  uint32_t mask_ = 0;
};

using TDeviceEvents = TSet<TDeviceEvent>;  // passed on as a 16-bit mask
using TRTSSettings = TSet<TRTSSetting>;
using TDTRSettings = TSet<TDTRSetting>;
using TXOnXOffSettings = TSet<TXOnXOffSetting>;
using TCommOptions = TSet<TCommOption>;

class TCustomComm;
using TCommEvent = std::function<void(TCustomComm* sender, TDeviceEvents events)>;
using TDataEvent = std::function<void(TCustomComm* sender, uint32_t received)>;
using TNotifyEvent = std::function<void(TCustomComm* sender)>;
