#include "settings/VlanStore.h"

#include <unistd.h>

#include <algorithm>

#include "platform/Files.h"

#include "platform/Termination.h"

namespace morvale {

namespace {

constexpr uint8_t ProbePattern = 0x55;
constexpr int EepromEntries = layout::VlanEepromEntries;
constexpr int FileEntries = 32;
constexpr int PieceLength = 255;    // characters of a line taken at a time
constexpr int LineDigits = 32;
constexpr int LongestLine = LineDigits + 1;  // the digits and the line end

// Splits VLAN file text into lines and turns the lines into entries, fed a
// byte at a time; it stops taking bytes once 32 entries are stored.
class VlanFileParser {
public:
    explicit VlanFileParser(std::array<PortMask, 32>& entries) : entries_(entries) {}

    bool full() const { return count_ >= FileEntries; }
    int count() const { return count_; }

    void feed(uint8_t byte) {
        if (full()) return;
        if (pendingCr_) {
            pendingCr_ = false;
            if (byte == '\n') {
                endPiece(true);  // CR LF: one line end
                return;
            }
            addChar('\r');  // a lone CR is an ordinary character
            if (full()) return;
        }
        if (byte == '\r') {
            pendingCr_ = true;
        } else if (byte == '\n') {
            endPiece(true);
        } else {
            addChar(byte);
        }
    }

    // End of the text: a CR at the very end and a last line without its end
    // still count.
    void finish() {
        if (full()) return;
        if (pendingCr_) {
            pendingCr_ = false;
            addChar('\r');
        }
        if (length_ > 0) endPiece(false);
    }

private:
    void addChar(uint8_t c) {
        piece_[length_++] = c;
        if (length_ == PieceLength) endPiece(false);
    }

    void endPiece(bool terminated) {
        const int length = length_ + (terminated ? 1 : 0);
        const bool comment = length_ >= 2 && piece_[0] == '/' && piece_[1] == '/';
        if (!full() && !comment && length <= LongestLine) {
            PortMask entry = 0;
            for (int i = 0; i < std::min(length_, LineDigits); ++i)
                if (piece_[i] == '1') entry |= PortMask{1} << i;
            entries_[count_++] = entry;  // an empty line gives 0 and still takes its place
        }
        length_ = 0;
    }

    std::array<PortMask, 32>& entries_;
    std::array<uint8_t, PieceLength> piece_{};
    int length_ = 0;
    int count_ = 0;
    bool pendingCr_ = false;
};

}  // namespace

int parseVlanFile(std::string_view text, std::array<PortMask, 32>& entries) {
    VlanFileParser parser(entries);
    for (char c : text) {
        if (parser.full()) break;
        parser.feed(static_cast<uint8_t>(c));
    }
    parser.finish();
    return parser.count();
}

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

void VlanStore::readVlanStore(std::array<PortMask, 32>& entries) {
    if (probeVlanEeprom())
        readVlanEeprom(entries);
    else
        readVlanFile(entries);
}

void VlanStore::readVlanEeprom(std::array<PortMask, 32>& entries) {
    link_.port.selectBus(layout::VlanBus);
    TwoWireBus& bus = link_.bus;
    int count = 0;
    for (int v = 0; v < EepromEntries; ++v) {
        PortMask entry = 0;
        for (int k = 0; k < layout::VlanEntryBytes; ++k)
            entry |= PortMask{bus.eepromReadByte(layout::vlanEntryByte(v, k))} << (8 * k);
        if (entry == 0) break;  // the first empty entry ends the list
        entries[count++] = entry;
    }
}

void VlanStore::readVlanFile(std::array<PortMask, 32>& entries) {
    // A file that is missing, unreadable or refused (no regular file, too
    // large) reads as an empty store.
    const FileRead file = readRegularFile(filePath());
    if (file.status == FileRead::Read) parseVlanFile(file.text, entries);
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
    int rows = (table && last >= 0) ? last + 1 : 0;
    // A store left half written would hold a list nobody made.
    return TerminationSignals::runUninterrupted([&] {
        if (probeVlanEeprom()) {
            writeVlanEeprom(table, std::min(rows, EepromEntries) - 1);
            return true;
        }
        return writeVlanFile(table, std::min(rows, FileEntries) - 1);
    });
}

bool VlanStore::rewriteVlanStore(const VlanRows& table, int8_t last) {
    return TerminationSignals::runUninterrupted([&] {
        if (probeVlanEeprom()) writeVlanEeprom(nullptr, -1);
        return writeVlanStore(&table, last);
    });
}

void VlanStore::writeVlanEeprom(const VlanRows* table, int last) {
    link_.port.selectBus(layout::VlanBus);
    TwoWireBus& bus = link_.bus;
    if (last < 0) {
        for (EepromAddress a : layout::VlanEntries) bus.eepromWriteByte(a, 0);
        return;
    }
    for (int v = 0; v <= last; ++v) {
        for (int k = 0; k < layout::VlanEntryBytes; ++k) {
            uint8_t byte = 0;
            for (int j = 0; j < 8; ++j)
                if ((*table)[v][8 * k + j] == 1) byte |= static_cast<uint8_t>(1u << j);
            bus.eepromWriteByte(layout::vlanEntryByte(v, k), byte);
        }
    }
}

bool VlanStore::writeVlanFile(const VlanRows* table, int last) {
    std::string text;
    for (int v = 0; v <= last; ++v) {
        for (int i = 0; i < LineDigits; ++i) text += (*table)[v][i] == 1 ? '1' : '0';
        text += "\r\n";
    }
    // A file the user made read-only is not replaced, as it could not be
    // opened for writing either.
    const std::string path = filePath();
    if (::access(path.c_str(), F_OK) == 0 && ::access(path.c_str(), W_OK) != 0) return false;
    // The new contents take the old file's place in one step, so the store is
    // always either the old list or the new; a link keeps pointing at it.
    std::string problem;
    return replaceFile(path, text, problem) == 0;
}

void VlanStore::loadVlanTable() {
    const int ports = std::min(link_.ports(), 32);
    std::array<PortMask, 32> entries{};
    for (auto& row : VlanTable) row.fill(0);
    readVlanStore(entries);

    currentVlan = 0;
    int n = 0;
    for (int q = 0; q < ports; ++q) {
        if (entries[q] == 0) continue;  // empty entries take no row
        for (int s = 0; s < ports; ++s) VlanTable[n][s] = (entries[q] >> s) & 1u;
        ++n;
    }
    // One VLAN of every port separates nothing: it is the same as none.
    if (n == 1 && std::all_of(VlanTable[0].begin(), VlanTable[0].begin() + ports, [](uint8_t f) { return f == 1; })) {
        VlanTable[0].fill(0);
        n = 0;
    }
    lastVlan = static_cast<uint8_t>(n > 0 ? n - 1 : 0);
    if (tableLoaded) tableLoaded();
}

void VlanStore::eraseVlanEeprom() {
    if (probeVlanEeprom()) writeVlanEeprom(nullptr, -1);
}

}  // namespace morvale
