#pragma once
// What the session learns about a panel from its version text and its
// "+typepan" code: firmware numbers, protocol family, model and memory chip.
#include <cstdint>
#include <string>

#include "config/session/firmware_condition.h"  // FamilyCodeFor
#include "link/firmware_version.h"     // ParseFirmwareNumbers

// Hardware model and memory chip decoded from the two hex digits of "+typepan".
struct TTypePanInfo {
  bool at45Chip = true;         // AT45DB161D; false: M45PE16
  std::string chipName;         // "AT45DB161D" or "M45PE16"
  int modelIndex = 0;           // 1, 2, 3, 6, 7, 10; 0 = unknown
  int hardwareType = 0;         // 24, 25, 27, 51; 0 = unknown
  std::string modelCaption;     // empty when the model is unknown
  // Status bar text: the model caption immediately followed by the chip name.
  std::string StatusText() const { return modelCaption + chipName; }
};
// Throws std::invalid_argument when the value is not a hexadecimal number.
TTypePanInfo DecodeTypePan(const std::string& value);
