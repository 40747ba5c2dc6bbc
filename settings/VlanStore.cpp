#include "settings/VlanStore.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "platform/Files.h"
#include "platform/Termination.h"

namespace morvale {

namespace {

constexpr uint8_t ProbePattern = 0x55;
constexpr int EepromEntries = layout::VlanEepromEntries;

// The entries rows 0 to rows - 1 of `table` define: a port's bit is set
// where its cell is 1.
std::vector<PortMask> entriesOf(const VlanRows* table, size_t rows) {
    std::vector<PortMask> entries(rows, 0);
    for (size_t v = 0; v < rows; ++v)
        for (size_t i = 0; i < (*table)[v].size(); ++i)
            if ((*table)[v][i] == 1) entries[v] |= PortMask{1} << i;
    return entries;
}

// The VLAN EEPROM's bytes from address 0 for rows 0 to rows - 1 of `table`;
// no rows: the whole list, cleared.
std::vector<uint8_t> eepromBytes(const VlanRows* table, size_t rows) {
    if (rows == 0) return layout::vlanEepromBytes(std::vector<PortMask>(EepromEntries, 0));
    return layout::vlanEepromBytes(entriesOf(table, rows));
}
}  // namespace

std::string VlanStore::filePath() const { return directory == "." ? VlanFileName : directory + "/" + VlanFileName; }

uint8_t VlanStore::probeVlanEeprom() {
    link_.port.selectBus(layout::VlanBus);
    TwoWireBus& bus = link_.bus;
    // The test byte gets its old value back before a signal is acted on.
    return TerminationSignals::runUninterrupted([&]() -> uint8_t {
        const uint8_t kept = bus.eepromReadByte(layout::VlanPresenceTest);
        bus.eepromWriteByte(layout::VlanPresenceTest, ProbePattern);
        if (bus.eepromReadByte(layout::VlanPresenceTest) != ProbePattern) return 0;  // nobody there: nothing to restore
        bus.eepromWriteByte(layout::VlanPresenceTest, kept);
        return 1;
    });
}

layout::VlanStorePlace VlanStore::readVlanStore(layout::VlanStoreEntries& entries, std::string* unreadable) {
    if (probeVlanEeprom()) {
        place_ = layout::VlanStorePlace::VlanEeprom;
        readVlanEeprom(entries);
    } else {
        place_ = layout::VlanStorePlace::VlanFile;
        readVlanFile(entries, unreadable);
    }
    return *place_;
}

std::optional<layout::VlanStorePlace> VlanStore::presentStore() {
    const layout::VlanStorePlace found =
        probeVlanEeprom() ? layout::VlanStorePlace::VlanEeprom : layout::VlanStorePlace::VlanFile;
    if (place_ && found != *place_) return std::nullopt;
    return found;
}

void VlanStore::readVlanEeprom(layout::VlanStoreEntries& entries) {
    link_.port.selectBus(layout::VlanBus);
    TwoWireBus& bus = link_.bus;
    for (unsigned v = 0; v < EepromEntries; ++v) {
        PortMask entry = 0;
        for (unsigned k = 0; k < layout::VlanEntryBytes; ++k)
            entry |= PortMask{bus.eepromReadByte(layout::vlanEntryByte(v, k))} << (8 * k);
        if (entry == 0) break;  // the first empty entry ends the list
        entries[v] = entry;
    }
}

void VlanStore::readVlanFile(layout::VlanStoreEntries& entries, std::string* unreadable) {
    // A file that is missing, unreadable or refused (no regular file, too
    // large) reads as an empty store; `unreadable` tells the caller about
    // one that is there, which holds no empty store.
    const std::string path = filePath();
    const FileRead file = readRegularFile(path);
    if (file.status == FileRead::Read) {
        parseVlanFile(file.text, entries);
        return;
    }
    struct stat info {};
    if (unreadable && ::lstat(path.c_str(), &info) == 0) *unreadable = file.problem;
}

bool VlanStore::checkVlanFile(std::string& problem) const {
    const std::string path = filePath();
    if (!replacementTarget(path, problem)) return false;
    const FileRead file = readRegularFile(path);
    if (file.status != FileRead::Refused) return true;
    problem = file.problem;
    return false;
}

bool VlanStore::writeVlanStore(const VlanRows* table, int8_t last) {
    // Anything but a row count with its rows clears the store.
    const size_t rows = (table && last >= 0) ? static_cast<size_t>(last) + 1 : 0;
    // A store left half written would hold a list nobody made.
    return TerminationSignals::runUninterrupted([&] {
        const std::optional<layout::VlanStorePlace> store = presentStore();
        if (!store) return false;
        if (*store == layout::VlanStorePlace::VlanEeprom)
            return writeVlanEeprom(eepromBytes(table, std::min<size_t>(rows, EepromEntries)));
        return writeVlanFile(table, std::min<size_t>(rows, VlanFileEntries));
    });
}

bool VlanStore::rewriteVlanStore(const VlanRows& table, int8_t last) {
    return TerminationSignals::runUninterrupted([&] {
        const std::optional<layout::VlanStorePlace> store = presentStore();
        if (!store) return false;
        if (*store == layout::VlanStorePlace::VlanFile) return writeVlanStore(&table, last);
        // Cleared, then the rows: the read-back of the whole list after the
        // rows checks both writes.
        writeVlanEeprom(eepromBytes(nullptr, 0), false);
        if (!presentStore()) return false;
        const size_t rows = last >= 0 ? std::min<size_t>(static_cast<size_t>(last) + 1, EepromEntries) : 0;
        std::vector<uint8_t> bytes = eepromBytes(&table, rows);
        if (!writeVlanEeprom(bytes, false)) return false;
        bytes.resize(layout::VlanEntries.size(), 0);
        return vlanEepromHolds(bytes);
    });
}

bool VlanStore::writeVlanEeprom(const std::vector<uint8_t>& bytes, bool readBack) {
    link_.port.selectBus(layout::VlanBus);
    TwoWireBus& bus = link_.bus;
    for (size_t i = 0; i < bytes.size(); ++i)
        bus.eepromWriteByte(EepromAddress{static_cast<uint8_t>(layout::VlanEntries.first.offset + i)}, bytes[i]);
    return !readBack || vlanEepromHolds(bytes);
}

bool VlanStore::vlanEepromHolds(const std::vector<uint8_t>& bytes) {
    TwoWireBus& bus = link_.bus;
    for (size_t i = 0; i < bytes.size(); ++i)
        if (bus.eepromReadByte(EepromAddress{static_cast<uint8_t>(layout::VlanEntries.first.offset + i)}) != bytes[i])
            return false;
    // A cleared list reads back the zeros that a bus with SDA held low
    // reads: the switch must still answer after it.
    return link_.stillAnswers();
}

bool VlanStore::writeVlanFile(const VlanRows* table, size_t rows) {
    const std::string text = vlanFileText(entriesOf(table, rows));
    // A file the user made read-only is not replaced, as it could not be
    // opened for writing either.
    const std::string path = filePath();
    if (::access(path.c_str(), F_OK) == 0 && ::access(path.c_str(), W_OK) != 0) return false;
    // The new contents take the old file's place in one step, so the store is
    // always either the old list or the new; a link keeps pointing at it.
    std::string problem;
    if (replaceFile(path, text, problem) != 0) return false;
    const FileRead written = readRegularFile(path);
    return written.status == FileRead::Read && written.text == text;
}

void VlanStore::loadVlanTable() {
    const int ports = std::min(link_.ports(), 32);
    layout::VlanStoreEntries entries{};
    for (auto& row : VlanTable) row.fill(0);
    readVlanStore(entries);

    currentVlan = 0;
    const std::vector<PortMask> vlans = layout::definedVlans(entries, ports);
    for (size_t n = 0; n < vlans.size(); ++n)
        for (uint8_t s = 0; s < ports; ++s) VlanTable[n][s] = (vlans[n] >> s) & 1u;
    lastVlan = static_cast<uint8_t>(vlans.empty() ? 0 : vlans.size() - 1);
    if (tableLoaded) tableLoaded();
}

bool VlanStore::clearVlanEeprom() {
    const std::optional<layout::VlanStorePlace> store = presentStore();
    if (!store) return false;
    return *store == layout::VlanStorePlace::VlanFile || writeVlanEeprom(eepromBytes(nullptr, 0));
}

}  // namespace morvale
