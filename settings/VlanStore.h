#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "access/ImageWriteBack.h"
#include "access/SwitchLayout.h"
#include "access/SwitchLink.h"
#include "access/VlanFile.h"

namespace morvale {

using VlanRows = std::array<std::array<uint8_t, 32>, 32>;  // [VLAN row][port index] = 0 or 1

// The VLAN definitions and their store: the VLAN EEPROM on bus 3 when one
// answers there, otherwise the VLAN file in the current directory, chosen
// afresh at every access.
class VlanStore : public VlanEepromEraser {
public:
    explicit VlanStore(SwitchLink& link) : link_(link) {}

    VlanRows VlanTable{};
    uint8_t currentVlan = 0;
    uint8_t lastVlan = 0;   // number of VLANs minus one; 0 for none or one
    uint8_t maxVlans = 8;

    uint8_t probeVlanEeprom();
    // Fills `entries` (cleared by the caller) from the store; says which one it read.
    layout::VlanStorePlace readVlanStore(layout::VlanStoreEntries& entries);
    // last = 0..15 writes rows 0..last; last = -1 clears the store. Returns
    // false when the VLAN file could not be written (the old file is kept).
    bool writeVlanStore(const VlanRows* table, int8_t last);
    // Replaces the stored list by rows 0..last: the VLAN EEPROM is cleared
    // first (bytes behind the new rows would survive otherwise), the VLAN
    // file is replaced in one step, so it never passes through an empty
    // store. False when the VLAN file could not be written.
    bool rewriteVlanStore(const VlanRows& table, int8_t last);
    // Rebuilds the table from the store, with VLAN 1 current, and then runs
    // `tableLoaded`.
    void loadVlanTable();
    // Run at the end of every load: the owner of the screen that shows the
    // table (VLAN Mapping) puts VLAN 1 on its cells there, without drawing.
    std::function<void()> tableLoaded;

    void eraseVlanEeprom() override;

    // Start-up check of the VLAN file, made before the switch is touched: when
    // there is one, it must be a regular file (or a link to one) of bounded
    // size, so that no later store access blocks, reads without end or
    // replaces what is no file. False with one line naming the file.
    bool checkVlanFile(std::string& problem) const;

    // Directory of the VLAN file (the current directory unless a test says otherwise).
    std::string directory = ".";

private:
    std::string filePath() const;
    void readVlanEeprom(layout::VlanStoreEntries& entries);
    void readVlanFile(layout::VlanStoreEntries& entries);
    // Rows 0 to rows - 1 of `table`; no rows clears the whole list.
    void writeVlanEeprom(const VlanRows* table, size_t rows);
    bool writeVlanFile(const VlanRows* table, size_t rows);

    SwitchLink& link_;
};

}  // namespace morvale
