#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "access/SwitchLayout.h"
#include "access/SwitchLink.h"
#include "access/VlanFile.h"

namespace morvale {

// The store of the VLAN definitions: the VLAN EEPROM on bus 3 when one
// answers there, otherwise the VLAN file in the current directory, chosen
// afresh at every access. It holds a list of entries, one port mask per
// VLAN; both encodings are the layout's (the VLAN EEPROM's bytes in
// SwitchLayout.h, the VLAN file's lines in VlanFile). A change of the store
// goes only to the store the definitions were last read from: an operation
// that finds the other one (a VLAN EEPROM that stopped answering passes the
// presence test as absent) fails instead of turning to the file.
class VlanStore {
public:
    explicit VlanStore(SwitchLink& link) : link_(link) {}

    uint8_t probeVlanEeprom();
    // Fills `entries` (cleared by the caller) from the store; says which one
    // it read, and keeps it as place(). A VLAN file that is there but cannot
    // be read reads as an empty store; `unreadable`, when given, then
    // receives one line naming it.
    layout::VlanStorePlace readVlanStore(layout::VlanStoreEntries& entries, std::string* unreadable = nullptr);
    // The store the definitions were last read from; none before the first
    // read, when the presence test alone decides where a change goes.
    std::optional<layout::VlanStorePlace> place() const { return place_; }

    // The VLANs the store defines on this unit, as the VLAN Mapping screen
    // counts them: the non-empty entries among the first port-count ones,
    // packed, with the ports the unit lacks dropped; a single VLAN of every
    // port is none.
    std::vector<PortMask> readVlans();

    // The changes of the store below are made on place() only, and every
    // byte written is read back. False when the presence test finds the
    // other store (nothing is written then), when a byte reads back
    // otherwise, or when the VLAN file could not be written (the old file
    // is kept).
    //
    // Writes `entries` from the first on (at most the store's number); the
    // VLAN EEPROM's entries behind them keep what they held. No entries
    // clear the store.
    bool writeVlanStore(std::span<const PortMask> entries);
    // Zeroes the VLAN EEPROM's whole list, or leaves the VLAN file empty.
    bool clearVlanStore() { return writeVlanStore({}); }
    // Replaces the stored list by `entries`: the VLAN EEPROM is cleared
    // first (entries behind the new ones would survive otherwise), the VLAN
    // file is replaced in one step, so it never passes through an empty
    // store.
    bool rewriteVlanStore(std::span<const PortMask> entries);
    // Makes the store hold exactly `entries` (at most the store's number),
    // the VLAN EEPROM's entries behind them empty, writing only the VLAN
    // EEPROM's bytes that differ from what it holds (each write costs the
    // chip's write cycle) and reading the whole list back; the VLAN file is
    // replaced in one step.
    bool updateVlanStore(std::span<const PortMask> entries);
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
    bool writeVlanFile(std::span<const PortMask> entries);

    SwitchLink& link_;
    std::optional<layout::VlanStorePlace> place_;
};

}  // namespace morvale
