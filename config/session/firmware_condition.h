#pragma once
// Which panels a field, a command or a control is for.
//
// A condition is tested against what the session learnt at identification (the
// panel identity). Every firmware condition the program knows is named once at
// the end of this file; the page field tables, the page routines and the
// feature-gate table all use these names, so that what is read, written and
// shown for a panel can never disagree. Nothing else in the program compares
// firmware numbers; the one rule the command set itself needs (the oldest
// major it takes) is named in link/firmware_version.h and reused here.
#include <cstdint>
#include <string>

#include "link/firmware_version.h"  // kOldestFirmwareMajor

// A new-line panel: firmware minor 500 or more.
constexpr bool IsNewLineMinor(int minor) { return minor >= 500; }

// Protocol family code (0, 46, 103, 118, 128, 130, 205, 501 or 502) of a
// firmware version; it picks the history record layout and, with the version,
// the conditions below.
constexpr uint16_t FamilyCodeFor(int major, int minor) {
  if (major >= 501) return (major > 502 || (major == 502 && minor >= 6)) ? 502 : 501;
  if (minor <= 46) return 0;
  if (minor <= 102) return 46;
  if (minor <= 117) return 103;
  if (minor <= 127) return 118;
  if (minor <= 129) return 128;
  if (minor <= 204) return 130;
  return 205;
}

// The work mode's value when the panel's work mode could not be read.
inline constexpr int32_t kWorkModeUnread = 255;

// What identification learnt about the connected panel: worked out once, as
// the session identifies the panel, and read by the gates, the field rows, the
// exchanges, the status bar and the firmware update.
struct TPanelIdentity {
  uint16_t family = 0;     // protocol family code: 0, 46, 103, 118, 128, 130, 205, 501, 502
  int major = 0;           // firmware major number (502 for current panels)
  int minor = 0;           // firmware minor number
  bool newLine = false;    // a new-line panel (minor 500 or more)
  int hardwareType = 0;    // 24, 25, 27, 51; 0 unknown
  int modelIndex = 0;      // 1, 2, 3, 6, 7, 10; 0 unknown
  int rtvFlag = 0;         // 1: the radio transceiver function is set up
  std::string versionText; // the version text as read; empty until a supported one was read
  bool at45Chip = true;    // memory chip AT45DB161D (the default); false: M45PE16
  int workMode = kWorkModeUnread;  // the work mode read at identification, 1 to 7
};

// All the parts that are set must hold. A default condition always holds.
struct TFirmwareCondition {
  uint16_t minFamily = 0;       // family code N or more
  uint16_t belowFamily = 0;     // family code below N (0: no limit)
  int minVersion = 0;           // firmware 502.N or later: major 502 and minor N or more, or a later major
  int exactMinor = -1;          // major 502 and minor exactly N
  int notExactMinor = -1;       // not major 502 with minor exactly N
  int minMajor = 0;             // major N or more
  int maxMajor = 0;             // major N or less (0: no limit)
  int minMinor = 0;             // minor N or more (whatever the major, unless one is set)
  int hardwareType = 0;         // this hardware type
  int modelIndex = 0;           // this model index
  bool needsRtv = false;        // the radio transceiver function is set up
  int8_t newLine = -1;          // 1: new-line panels only, 0: never new-line panels, -1: either

  constexpr bool Holds(const TPanelIdentity& p) const {
    if (p.family < minFamily) return false;
    if (belowFamily != 0 && p.family >= belowFamily) return false;
    if (minVersion != 0 && !(p.major > 502 || (p.major == 502 && p.minor >= minVersion))) return false;
    if (exactMinor >= 0 && !(p.major == 502 && p.minor == exactMinor)) return false;
    if (notExactMinor >= 0 && p.major == 502 && p.minor == notExactMinor) return false;
    if (p.major < minMajor || (maxMajor != 0 && p.major > maxMajor)) return false;
    if (p.minor < minMinor) return false;
    if (hardwareType != 0 && p.hardwareType != hardwareType) return false;
    if (modelIndex != 0 && p.modelIndex != modelIndex) return false;
    if (needsRtv && p.rtvFlag != 1) return false;
    if (newLine >= 0 && p.newLine != (newLine == 1)) return false;
    return true;
  }
  constexpr bool IsAlways() const {
    return minFamily == 0 && belowFamily == 0 && minVersion == 0 && exactMinor < 0 && notExactMinor < 0 &&
           minMajor == 0 && maxMajor == 0 && minMinor == 0 && hardwareType == 0 && modelIndex == 0 &&
           !needsRtv && newLine < 0;
  }
  friend constexpr bool operator==(const TFirmwareCondition&, const TFirmwareCondition&) = default;
};

// What a condition does to the controls it governs, at each connection.
enum class TGateEffect : uint8_t {
  Visible,      // shown when the condition holds, hidden when it fails
  Enabled,      // enabled when it holds, disabled when it fails; visibility untouched
  HideWhenNot,  // hidden when it fails; left as it is when it holds
  ShowWhen,     // shown when it holds; left as it is when it fails
  None,         // only the code of the feature-gate table acts
};

// Builders for the named conditions.
constexpr TFirmwareCondition Always() { return {}; }
constexpr TFirmwareCondition FamilyFrom(uint16_t n) { return {.minFamily = n}; }
constexpr TFirmwareCondition FamilyBelow(uint16_t n) { return {.belowFamily = n}; }
constexpr TFirmwareCondition VersionFrom(int n) { return {.minVersion = n}; }
constexpr TFirmwareCondition ExactVersion(int minor) { return {.exactMinor = minor}; }

// ---- every firmware condition of the program ----
namespace fw {
// Identification and the firmware update
// The shells the program works with; a panel of any other major is refused.
inline constexpr TFirmwareCondition kCompatibleShell = {.minMajor = kOldestFirmwareMajor, .maxMajor = 502};
// The IMEI and the key options are read from major 502, minor 146 to 499.
inline constexpr TFirmwareCondition kImeiAndKeyOptions = {.minMajor = 502, .maxMajor = 502, .minMinor = 146,
                                                         .newLine = 0};
// The model and the memory chip ("+typepan"): major 502, minor 116 or more.
inline constexpr TFirmwareCondition kModelAndChip = {.minMajor = 502, .maxMajor = 502, .minMinor = 116};
// The RTV function ("+rtvfunc") of the hardware type 25 models.
inline constexpr TFirmwareCondition kRtvFunctionWord = {.hardwareType = 25};
// An update cut short over a modem call can be resumed: major 502, minor 79 or more.
inline constexpr TFirmwareCondition kUpdateResume = {.minMajor = 502, .maxMajor = 502, .minMinor = 79};
// The built-in images are offered from 502.30 on, except to 502.141.
inline constexpr TFirmwareCondition kBuiltInUpdateOffer = {.minVersion = 30, .notExactMinor = 141};
// Common page
inline constexpr TFirmwareCondition kRecordInterval = FamilyFrom(118);     // points "By time"
inline constexpr TFirmwareCondition kRouteSmoothing = FamilyFrom(502);
inline constexpr TFirmwareCondition kModemPowerSaving = VersionFrom(22);   // modem off / on-period
inline constexpr TFirmwareCondition kGlonassModule = ExactVersion(31);     // external KM-707D module
inline constexpr TFirmwareCondition kReceiverMode = VersionFrom(133);      // "doublgps"; GPS page's module group
// GPS page
inline constexpr TFirmwareCondition kTimeSource = VersionFrom(100);        // "tsource", shown as SourceTimeVisible says
// The time-source box shown whatever the setting: no new-line flag, minor 146 or more of any major.
inline constexpr TFirmwareCondition kTimeSourceShown = {.minMinor = 146, .newLine = 0};
// GLONASS models: the receiver group and the second "gltune" line.
inline constexpr TFirmwareCondition kGlonassReceiver = {.minVersion = 122, .hardwareType = 51};
// Keys page
inline constexpr TFirmwareCondition kTouchMemoryKeys = FamilyFrom(103);    // the page itself
// The panel keeps "idtm" (a presented key written into the history): minor
// 146 or more, whatever the major.
inline constexpr TFirmwareCondition kKeyHistoryWord = {.minMinor = 146};
// GPRS page
inline constexpr TFirmwareCondition kModemRestartTime = FamilyFrom(128);   // modem reboot time in GPRS mode
inline constexpr TFirmwareCondition kTrafficSaving = FamilyFrom(205);      // "cashback"
inline constexpr TFirmwareCondition kAlternativeGprs = VersionFrom(49);    // the second set of connection settings
inline constexpr TFirmwareCondition kDnsServers = VersionFrom(53);         // DNS servers of both sets
// Phones page
inline constexpr TFirmwareCondition kDispatcherLink = FamilyFrom(502);     // "disp"
// Events page
// Families 103 on: the full events exchange (work modes 1-7, alarm phones 1
// and 2 by index); below, work modes 1 and 2 and a single alarm phone.
inline constexpr TFirmwareCondition kFullEvents = FamilyFrom(103);
// The second alarm phone is shown only where the page reads and writes it:
// the older families exchange the single "alphon".
inline constexpr TFirmwareCondition kSecondAlarmPhone = kFullEvents;
inline constexpr TFirmwareCondition kAlarmLogic = FamilyFrom(118);         // "allogic": how alarms reach the phones
inline constexpr TFirmwareCondition kWorkMode3 = FamilyFrom(205);
inline constexpr TFirmwareCondition kWorkMode4 = VersionFrom(22);          // motion sensor on input 5
inline constexpr TFirmwareCondition kWorkMode5 = VersionFrom(34);          // motion sensor on input 3, output 1 blocking
inline constexpr TFirmwareCondition kIdentTime = VersionFrom(39);          // "ident4time"
inline constexpr TFirmwareCondition kAnalogInputs = VersionFrom(42);       // analog input modes, "sensflow"
inline constexpr TFirmwareCondition kAnalogLayout2 = VersionFrom(71);      // frequency fuel sensors, "freqsens"
inline constexpr TFirmwareCondition kWorkMode6 = VersionFrom(73);          // passenger flow, "reg6set"
inline constexpr TFirmwareCondition kWorkMode7 = VersionFrom(84);          // "reg7set"
inline constexpr TFirmwareCondition kDispatcherOutput = VersionFrom(95);   // output 1 in the dispatcher link, "disound"
inline constexpr TFirmwareCondition kAnalogLayout3 = VersionFrom(100);     // averaging analog sensors, "algfuel"
// The key fobs of the RTV radio module: "rtvflag" and the learning commands.
inline constexpr TFirmwareCondition kRtvModule = {.minVersion = 125, .modelIndex = 2, .needsRtv = true};
// The key-fob alarm input is written to every such model, whether or not its
// radio function is set up (the read and the controls need the function).
inline constexpr TFirmwareCondition kRtvFlagWrite = {.minVersion = 125, .modelIndex = 2};
}  // namespace fw
