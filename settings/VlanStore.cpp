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

// The VLAN EEPROM's bytes from address 0 for `entries`; no entries: the
// whole list, cleared.
std::vector<uint8_t> eepromBytes(std::span<const PortMask> entries) {
    if (entries.empty()) return layout::vlanEepromBytes(std::vector<PortMask>(EepromEntries, 0));
    return layout::vlanEepromBytes(entries);
}

// The first `most` of `entries`.
std::span<const PortMask> firstOf(std::span<const PortMask> entries, size_t most) {
    return entries.first(std::min(entries.size(), most));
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

std::vector<PortMask> VlanStore::readVlans() {
    layout::VlanStoreEntries entries{};
    readVlanStore(entries);
    return layout::definedVlans(entries, std::min(link_.ports(), 32));
}

bool VlanStore::writeVlanStore(std::span<const PortMask> entries) {
    // A store left half written would hold a list nobody made.
    return TerminationSignals::runUninterrupted([&] {
        const std::optional<layout::VlanStorePlace> store = presentStore();
        if (!store) return false;
        if (*store == layout::VlanStorePlace::VlanEeprom)
            return writeVlanEeprom(eepromBytes(firstOf(entries, EepromEntries)));
        return writeVlanFile(firstOf(entries, VlanFileEntries));
    });
}

bool VlanStore::rewriteVlanStore(std::span<const PortMask> entries) {
    return TerminationSignals::runUninterrupted([&] {
        const std::optional<layout::VlanStorePlace> store = presentStore();
        if (!store) return false;
        if (*store == layout::VlanStorePlace::VlanFile) return writeVlanStore(entries);
        // Cleared, then the entries: the read-back of the whole list after
        // the entries checks both writes.
        writeVlanEeprom(eepromBytes({}), false);
        if (!presentStore()) return false;
        std::vector<uint8_t> bytes = eepromBytes(firstOf(entries, EepromEntries));
        if (!writeVlanEeprom(bytes, false)) return false;
        bytes.resize(layout::VlanEntries.size(), 0);
        return vlanEepromHolds(bytes);
    });
}

bool VlanStore::updateVlanStore(std::span<const PortMask> entries) {
    return TerminationSignals::runUninterrupted([&] {
        const std::optional<layout::VlanStorePlace> store = presentStore();
        if (!store) return false;
        if (*store == layout::VlanStorePlace::VlanFile) return writeVlanFile(firstOf(entries, VlanFileEntries));
        std::vector<uint8_t> bytes = eepromBytes(firstOf(entries, EepromEntries));
        bytes.resize(layout::VlanEntries.size(), 0);
        link_.port.selectBus(layout::VlanBus);
        TwoWireBus& bus = link_.bus;
        for (size_t i = 0; i < bytes.size(); ++i) {
            const EepromAddress at{static_cast<uint8_t>(layout::VlanEntries.first.offset + i)};
            if (bus.eepromReadByte(at) != bytes[i]) bus.eepromWriteByte(at, bytes[i]);
        }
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

bool VlanStore::writeVlanFile(std::span<const PortMask> entries) {
    const std::string text = vlanFileText(entries);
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

bool VlanStore::clearVlanEeprom() {
    const std::optional<layout::VlanStorePlace> store = presentStore();
    if (!store) return false;
    return *store == layout::VlanStorePlace::VlanFile || writeVlanEeprom(eepromBytes({}));
}

}  // namespace morvale
