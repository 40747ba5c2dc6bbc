#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "access/SwitchLayout.h"
#include "access/SwitchLink.h"
#include "access/VlanFile.h"

namespace morvale {

using VlanRows = std::array<std::array<uint8_t, 32>, 32>;  // [VLAN row][port index] = 0 or 1

// The VLAN definitions and their store: the VLAN EEPROM on bus 3 when one
// answers there, otherwise the VLAN file in the current directory, chosen
// afresh at every access. A change of the store goes only to the store the
// definitions were last read from: an operation that finds the other one
// (a VLAN EEPROM that stopped answering passes the presence test as absent)
// fails instead of turning to the file.
class VlanStore {
public:
    explicit VlanStore(SwitchLink& link) : link_(link) {}

    VlanRows VlanTable{};
    uint8_t currentVlan = 0;
    uint8_t lastVlan = 0;  // number of VLANs minus one; 0 for none or one
    uint8_t maxVlans = 8;

    uint8_t probeVlanEeprom();
    // Fills `entries` (cleared by the caller) from the store; says which one
    // it read, and keeps it as place(). A VLAN file that is there but cannot
    // be read reads as an empty store; `unreadable`, when given, then
    // receives one line naming it.
    layout::VlanStorePlace readVlanStore(layout::VlanStoreEntries& entries, std::string* unreadable = nullptr);
    // The store the definitions were last read from; none before the first
    // read, when the presence test alone decides where a change goes.
    std::optional<layout::VlanStorePlace> place() const { return place_; }

    // The changes of the store below are made on place() only, and every
    // byte written is read back. False when the presence test finds the
    // other store (nothing is written then), when a byte reads back
    // otherwise, or when the VLAN file could not be written (the old file
    // is kept).
    //
    // last = 0..15 writes rows 0..last; last = -1 clears the store.
    bool writeVlanStore(const VlanRows* table, int8_t last);
    // Replaces the stored list by rows 0..last: the VLAN EEPROM is cleared
    // first (bytes behind the new rows would survive otherwise), the VLAN
    // file is replaced in one step, so it never passes through an empty
    // store.
    bool rewriteVlanStore(const VlanRows& table, int8_t last);
    // Rebuilds the table from the store, with VLAN 1 current, and then runs
    // `tableLoaded`.
    void loadVlanTable();
    // Run at the end of every load: the owner of the screen that shows the
    // table (VLAN Mapping) puts VLAN 1 on its cells there, without drawing.
    std::function<void()> tableLoaded;

    // Empties the VLAN EEPROM's list when place() is the VLAN EEPROM, and
    // leaves the VLAN file as it is; false when the VLAN EEPROM no longer
    // answers there or keeps a byte.
    bool clearVlanEeprom();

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
    void readVlanFile(layout::VlanStoreEntries& entries, std::string* unreadable);
    // The presence test, as the store it finds; nullopt when that is not
    // place() (and place() is known).
    std::optional<layout::VlanStorePlace> presentStore();
    // Writes `bytes` from address 0 on; then, when `readBack`, reads them back.
    bool writeVlanEeprom(const std::vector<uint8_t>& bytes, bool readBack = true);
    // Whether the VLAN EEPROM holds `bytes` from address 0 on (its bus
    // selected), read from a switch that still answers afterwards (bus 0 is
    // selected then).
    bool vlanEepromHolds(const std::vector<uint8_t>& bytes);
    bool writeVlanFile(const VlanRows* table, size_t rows);

    SwitchLink& link_;
    std::optional<layout::VlanStorePlace> place_;
};

}  // namespace morvale
