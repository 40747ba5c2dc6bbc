#pragma once
// A switch's settings into the bytes that hold them: the chips' EEPROMs and
// the VLAN store, changed as the settings screens' APPLYs change them.
#include <vector>

#include "access/EepromBytes.h"
#include "access/SwitchLayout.h"
#include "access/SwitchSettings.h"
#include "settings/SettingsValidation.h"

namespace morvale {

// What a VLAN store holds.
struct VlanStoreContents {
    layout::VlanStorePlace place = layout::VlanStorePlace::VlanEeprom;
    // The VLAN EEPROM: its 16 entries, empty ones included. The VLAN file:
    // an entry a line, in order (an empty file, or none, holds none).
    std::vector<PortMask> entries;
    bool operator==(const VlanStoreContents&) const = default;
};

// Everything a switch's settings live in.
struct SwitchContents {
    uint8_t modelCode = 0;
    bool fullDuplexSetting = true;  // the Full Duplex sense line reads 0
    Image chips{};                  // bank c: chip c's EEPROM; banks beyond the model's chips are not used
    VlanStoreContents vlanStore;

    int chipCount() const { return layout::chipsOfModel(modelCode); }
    bool operator==(const SwitchContents&) const = default;
};

// The entries a read of the store gives (layout::VlanStoreEntries).
layout::VlanStoreEntries readVlanEntries(const VlanStoreContents& store);

// The settings the contents hold, as decodeConfiguration decodes them.
SwitchSettings decodeSettings(const SwitchContents& contents);

struct EncodeResult {
    std::vector<SettingsError> errors;  // none: `contents` holds the settings
    SwitchContents contents;
    bool ok() const { return errors.empty(); }
};

// `current` with `wanted` applied: for each setting that differs from what
// `current` holds, the bytes its screen's APPLY writes, by the same steps
// (settings/SettingRules.h) and in the order the
// screens' effects build on each other (System Configuration; Trunk Port
// Assignment, which clears the stored VLANs, sets balancing by MAC address,
// rebuilds the forwarding masks and re-points the static MAC entries; Static
// MAC Address; Port Configuration; VLAN Mapping), then every chip's checksum
// renewed when anything was applied. Switch-wide bytes go from chip 0 to
// every chip. Settings that do not differ leave their bytes as they are, so
// that the decoded settings encode into the same bytes. Refused, with the
// contents unchanged, when validateSettings finds a fault.
EncodeResult encodeSettings(const SwitchContents& current, const SwitchSettings& wanted);

}  // namespace morvale
