/*
 * Turns the EEPROM images of a switch's chips into a SwitchConfiguration and prints that as text.
 * decodeConfiguration goes chip by chip, then takes the switch-wide bytes from chip 0, the port
 * registers from the chip that owns each port, and the VLANs from the store's entries.
 * configurationText works from the decoded result alone and never goes back to the banks, so
 * whatever it shows has to be kept during decoding. A missing image is a normal input: its facts
 * stay out of the result and the text leaves out their lines.
 */
#include "access/SwitchConfiguration.h"

#include <sstream>

#include "access/VlanFile.h"

namespace morvale {

namespace {

constexpr int PortsPerChip = 8;
constexpr int PortsPerTrunk = 4;
// Eight groups of four cover the 32 ports a PortMask can name, so trunk destination bytes run from
// 0x20 to 0x27.
constexpr int TrunkGroups = 8;

// Every chip holds these alike; chips after the first are compared with chip 0.
constexpr EepromRange SwitchWideRanges[] = {{layout::AgingControl, layout::AgingTime},
                                            {layout::StaticMacEnd, layout::StaticMacTable.last}};

StaticMacDestination decodeDestination(uint8_t destination) {
    StaticMacDestination to;
    // Negative for a port destination, so the port test below has to come before the group test.
    // Byte 0x05 gives port 6, 0x23 gives trunk 4, and 0x28 is past the last group and is kept as
    // the raw byte.
    const int group = destination - layout::TrunkDestination;
    if (destination < layout::TrunkDestination) {
        to.target = StaticMacDestination::Port;
        to.destination = destination + 1;
    } else if (group < TrunkGroups) {
        to.target = StaticMacDestination::Trunk;
        to.destination = group + 1;
    } else {
        to.target = StaticMacDestination::Unknown;
        to.destination = destination;
    }
    return to;
}

// The switch-wide settings from chip 0, and what else its bytes show of them.
SwitchWideState decodeSwitchWide(const Bank& chip0, SwitchSettings& settings) {
    SwitchWideState s;
    s.hardwareVersion = layout::hardwareVersionName(chip0[layout::Version.offset]);
    settings.agingEnabled = layout::agingEnabled(chip0);
    // The raw code is kept beside the minutes because the whole-number division drops a remainder:
    // 255 gives 5 minutes, but 100 gives 1, just as 51 does.
    s.agingTimeCode = chip0[layout::AgingTime.offset];
    settings.agingMinutes = s.agingTimeCode / layout::AgingCodePerMinute;
    settings.balanceByMac = layout::balancesByMac(chip0);
    s.staticMacEndMarker = chip0[layout::StaticMacEnd.offset];
    // The lower bound is needed because the length is taken modulo 256: marker 0x57 would give
    // 248, a multiple of 8, and pass. Marker 0x6F gives 16 bytes, two entries; 0x63 gives 4 and is
    // refused. The highest marker, 0xFF, gives 20 entries, which end exactly at the last byte of
    // the bank.
    s.staticMacTableValid = s.staticMacEndMarker >= layout::StaticMacEnd.offset &&
                            layout::staticMacTableLength(s.staticMacEndMarker) % layout::StaticMacEntryBytes == 0;
    if (s.staticMacTableValid)
        for (int e = 0; e < layout::staticMacCount(s.staticMacEndMarker); ++e) {
            const layout::MacEntry entry = layout::staticMacEntry(chip0, e);
            // This push and the next must stay paired: the text form looks up an entry's
            // destination by its index in the settings' list.
            settings.staticMacs.push_back({entry.port + 1, entry.mac});
            s.staticMacDestinations.push_back(decodeDestination(entry.destination));
        }
    return s;
}

// Two lower-case digits from the low eight bits; higher bits are dropped.
std::string hex2(unsigned value) {
    static constexpr char Hex[] = "0123456789abcdef";
    return std::string{Hex[(value >> 4) & 15], Hex[value & 15]};
}

std::string macText(const std::array<uint8_t, 6>& mac) {
    std::string text;
    for (size_t i = 0; i < mac.size(); ++i) {
        if (i) text += ':';
        text += hex2(mac[i]);
    }
    return text;
}

const char* onOff(bool on) { return on ? "on" : "off"; }

const char* targetName(StaticMacDestination::Target target) {
    switch (target) {
        case StaticMacDestination::Port: return "port";
        case StaticMacDestination::Trunk: return "trunk";
        case StaticMacDestination::Unknown: break;
    }
    return "byte";
}

const char* vlanStoreName(layout::VlanStorePlace place) {
    return place == layout::VlanStorePlace::VlanEeprom ? "VLAN EEPROM" : VlanFileName;
}

}  // namespace

// Walks the mask from bit 0 upward, one run of set bits at a time. Mask 0xB7 has bits 0 to 2, 4, 5
// and 7 set and gives "1-3,5,6,8".
std::string portList(PortMask mask) {
    if (!mask) return "none";
    std::string out;
    auto add = [&](const std::string& s) { out += (out.empty() ? "" : ",") + s; };
    for (int port = 0; port < 32;) {
        if (!((mask >> port) & 1)) {
            ++port;
            continue;
        }
        // Ends on the last set bit of the run. The bound is tested before the shift, since
        // shifting a 32-bit value by 32 is undefined.
        int end = port;
        while (end + 1 < 32 && ((mask >> (end + 1)) & 1)) ++end;
        if (end - port >= 2)
            add(std::to_string(port + 1) + "-" + std::to_string(end + 1));
        else
            for (int p = port; p <= end; ++p) add(std::to_string(p + 1));
        port = end + 1;
    }
    return out;
}

// The model code alone fixes the chip count, 1 to 3, so indexing the four image pointers stays in
// range. A null pointer is accepted for any chip, chip 0 included.
SwitchConfiguration decodeConfiguration(const ConfigurationSource& source) {
    SwitchConfiguration config;
    config.modelCode = source.modelCode;
    config.chips = layout::chipsOfModel(source.modelCode);
    config.ports = PortsPerChip * config.chips;
    config.fullDuplexSetting = source.fullDuplexSetting;

    const Bank* chip0 = source.chips[0];
    for (int c = 0; c < config.chips; ++c) {
        ChipState chip;
        chip.chip = c;
        const Bank* bank = source.chips[static_cast<size_t>(c)];
        chip.eeprom = bank != nullptr;
        if (bank) {
            chip.version = (*bank)[layout::Version.offset];
            chip.checksum = (*bank)[layout::Checksum.offset];
            chip.computedChecksum = layout::checksumOf(*bank);
            // Without chip 0 there is nothing to compare with, and the list stays empty. Offsets
            // are added in ascending order.
            if (c > 0 && chip0)
                for (EepromRange range : SwitchWideRanges)
                    for (EepromAddress a : range)
                        if ((*bank)[a.offset] != (*chip0)[a.offset]) chip.switchWideDifferences.push_back(a.offset);
        }
        // Added even when the image is missing, so the list has one entry for each chip of the
        // model.
        config.chipStates.push_back(chip);
    }
    SwitchSettings& settings = config.settings;
    settings.ports = config.ports;
    // Sized before the port loop, which writes by index. Ports of a chip without an image keep the
    // default settings.
    settings.portSettings.resize(static_cast<size_t>(config.ports));
    if (chip0) config.switchWide = decodeSwitchWide(*chip0, settings);

    for (int p = 0; p < config.ports; ++p) {
        // Port index 13 belongs to chip 1 as local port 5, and is reported as port 14.
        const Bank* bank = source.chips[static_cast<size_t>(p / PortsPerChip)];
        if (!bank) continue;
        const unsigned k = static_cast<unsigned>(p % PortsPerChip);  // p counts up from 0
        SwitchSettings::Port& port = settings.portSettings[static_cast<size_t>(p)];
        port.flowControl = layout::portFlag(*bank, k, layout::FlowControl);
        port.security = layout::portFlag(*bank, k, layout::Security);
        port.fullDuplex = layout::portFlag(*bank, k, layout::FullDuplex);
        PortState state;
        state.port = p + 1;
        state.trunkMember = layout::portFlag(*bank, k, layout::TrunkMember);
        state.forwardsTo = layout::portMask(*bank, k);
        config.portStates.push_back(state);
        // The first port of a group decides for the whole group: index 4, port 5, sets group index
        // 1, which is trunk 2. The other ports' own flags remain visible in their PortState.
        if (p % PortsPerTrunk == 0 && state.trunkMember) settings.trunks[static_cast<size_t>(p / PortsPerTrunk)] = true;
    }

    config.vlanStore = source.vlanStore;
    // Empty entries are dropped, so a VLAN's place here can differ from its place in the store:
    // entries 0x0F, 0, 0xF0 on 8 ports become VLANs 1 and 2.
    settings.vlans = layout::definedVlans(source.vlanEntries, config.ports);
    return config;
}

namespace {
// The trunk groups (1-based) that are trunks, ascending.
std::vector<int> trunkNumbers(const SwitchSettings& settings) {
    std::vector<int> trunks;
    for (int g = 0; g < SwitchSettings::TrunkGroups; ++g)
        if (settings.trunks[static_cast<size_t>(g)]) trunks.push_back(g + 1);
    return trunks;
}
// Looks up by port number, not by position in portStates, because that list skips the ports of
// chips without an image.
const SwitchSettings::Port& portSettings(const SwitchConfiguration& config, const PortState& port) {
    return config.settings.portSettings[static_cast<size_t>(port.port - 1)];
}
}  // namespace

std::string configurationText(const SwitchConfiguration& config) {
    std::ostringstream out;
    // The model code is widened to int because a uint8_t would be streamed as a character.
    out << "model: " << config.ports << " ports (model code " << int{config.modelCode} << ", " << config.chips
        << (config.chips == 1 ? " chip" : " chips") << ")\n";
    out << "full-duplex-setting: " << (config.fullDuplexSetting ? "present" : "absent") << "\n";
    for (const ChipState& chip : config.chipStates) {
        if (!chip.eeprom) {
            out << "chip " << chip.chip << ": no EEPROM\n";
            continue;
        }
        out << "version chip " << chip.chip << ": " << hex2(chip.version) << "\n";
        out << "checksum chip " << chip.chip << ": ";
        if (chip.checksum == chip.computedChecksum)
            out << "ok\n";
        else
            out << "wrong (holds " << hex2(chip.checksum) << ", should be " << hex2(chip.computedChecksum) << ")\n";
    }
    const SwitchSettings& settings = config.settings;
    if (const auto& wide = config.switchWide) {
        out << "hardware-version: " << wide->hardwareVersion << "\n";
        out << "aging: " << (settings.agingEnabled ? "enabled" : "disabled") << "\n";
        out << "aging-time: " << settings.agingMinutes << " min (code " << hex2(wide->agingTimeCode) << ")\n";
        out << "load-balancing: " << (settings.balanceByMac ? "mac" : "port") << "\n";
        for (const ChipState& chip : config.chipStates) {
            // Chip 0 is the reference for the comparison, so it gets no line of its own.
            if (chip.chip == 0 || !chip.eeprom) continue;
            out << "switch-wide chip " << chip.chip << ": ";
            if (chip.switchWideDifferences.empty()) {
                out << "same as chip 0\n";
                continue;
            }
            out << "differs at ";
            for (size_t i = 0; i < chip.switchWideDifferences.size(); ++i)
                out << (i ? "," : "") << hex2(chip.switchWideDifferences[i]);
            out << "\n";
        }
    }
    out << "trunks: ";
    const std::vector<int> trunks = trunkNumbers(settings);
    if (trunks.empty()) out << "none";
    for (size_t i = 0; i < trunks.size(); ++i) {
        // Trunk 3 starts at 4 * 2 + 1 = 9 and prints as ports 9-12.
        const int first = PortsPerTrunk * (trunks[i] - 1) + 1;
        out << (i ? ", " : "") << trunks[i] << " (ports " << first << "-" << first + PortsPerTrunk - 1 << ")";
    }
    out << "\n";
    for (const PortState& port : config.portStates) {
        const SwitchSettings::Port& set = portSettings(config, port);
        out << "port " << port.port << ": flow-control " << onOff(set.flowControl) << ", security "
            << onOff(set.security) << ", full-duplex " << onOff(set.fullDuplex) << ", trunk "
            << (port.trunkMember ? "yes" : "no") << "\n";
    }
    for (const PortState& port : config.portStates)
        out << "mask port " << port.port << ": " << portList(port.forwardsTo) << "\n";
    if (const auto& wide = config.switchWide) {
        // With a bad marker no entries were decoded, so the marker is shown in place of a count.
        if (!wide->staticMacTableValid) {
            out << "static-macs: bad end marker " << hex2(wide->staticMacEndMarker) << "\n";
        } else {
            out << "static-macs: " << settings.staticMacs.size() << "\n";
            for (size_t e = 0; e < settings.staticMacs.size(); ++e) {
                const SwitchSettings::StaticMac& mac = settings.staticMacs[e];
                const StaticMacDestination& to = wide->staticMacDestinations[e];
                // An unknown destination prints as its byte in hex, such as "byte 28"; a port or
                // trunk prints as a decimal number counted from 1.
                out << "static-mac " << e + 1 << ": port " << mac.port << " -> " << targetName(to.target) << " "
                    << (to.target == StaticMacDestination::Unknown ? hex2(static_cast<unsigned>(to.destination))
                                                                   : std::to_string(to.destination))
                    << " " << macText(mac.mac) << "\n";
            }
        }
    }
    out << "vlan-store: " << vlanStoreName(config.vlanStore) << "\n";
    out << "vlans: " << settings.vlans.size() << "\n";
    for (size_t v = 0; v < settings.vlans.size(); ++v)
        out << "vlan " << v + 1 << ": " << portList(settings.vlans[v]) << "\n";
    return out.str();
}

}  // namespace morvale
