#include "access/SwitchConfiguration.h"

#include <sstream>

#include "access/VlanFile.h"

namespace morvale {

namespace {

constexpr int PortsPerChip = 8;
constexpr int PortsPerTrunk = 4;
constexpr int TrunkGroups = 8;

// Every chip holds these alike; chips after the first are compared with chip 0.
constexpr EepromRange SwitchWideRanges[] = {{layout::AgingControl, layout::AgingTime},
                                            {layout::StaticMacEnd, layout::StaticMacTable.last}};

StaticMac decodeStaticMac(const layout::MacEntry& entry) {
    StaticMac mac;
    mac.port = entry.port + 1;
    mac.mac = entry.mac;
    const int group = entry.destination - layout::TrunkDestination;
    if (entry.destination < layout::TrunkDestination) {
        mac.target = StaticMac::Port;
        mac.destination = entry.destination + 1;
    } else if (group < TrunkGroups) {
        mac.target = StaticMac::Trunk;
        mac.destination = group + 1;
    } else {
        mac.target = StaticMac::Unknown;
        mac.destination = entry.destination;
    }
    return mac;
}

SwitchWideSettings decodeSwitchWide(const Bank& chip0) {
    SwitchWideSettings s;
    s.hardwareVersion = layout::hardwareVersionName(chip0[layout::Version.offset]);
    s.agingEnabled = layout::agingEnabled(chip0);
    s.agingTimeCode = chip0[layout::AgingTime.offset];
    s.agingMinutes = s.agingTimeCode / layout::AgingCodePerMinute;
    s.balanceByMac = layout::balancesByMac(chip0);
    s.staticMacEndMarker = chip0[layout::StaticMacEnd.offset];
    s.staticMacTableValid = s.staticMacEndMarker >= layout::StaticMacEnd.offset &&
                            layout::staticMacTableLength(s.staticMacEndMarker) % layout::StaticMacEntryBytes == 0;
    if (s.staticMacTableValid)
        for (int e = 0; e < layout::staticMacCount(s.staticMacEndMarker); ++e)
            s.staticMacs.push_back(decodeStaticMac(layout::staticMacEntry(chip0, e)));
    return s;
}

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

const char* targetName(StaticMac::Target target) {
    switch (target) {
        case StaticMac::Port: return "port";
        case StaticMac::Trunk: return "trunk";
        case StaticMac::Unknown: break;
    }
    return "byte";
}

const char* vlanStoreName(layout::VlanStorePlace place) {
    return place == layout::VlanStorePlace::VlanEeprom ? "VLAN EEPROM" : VlanFileName;
}

// --- JSON ---------------------------------------------------------------------

// Builds a JSON text of nested objects and arrays; commas are placed by the
// writer, so callers only name keys and values.
class Json {
public:
    Json& key(const char* name) {
        separate();
        out_ << '"' << name << "\":";
        pendingKey_ = true;
        return *this;
    }
    Json& open(char bracket) {
        separate();
        out_ << bracket;
        first_.push_back(true);
        return *this;
    }
    Json& close(char bracket) {
        out_ << bracket;
        first_.pop_back();
        return *this;
    }
    Json& value(bool v) { return raw(v ? "true" : "false"); }
    Json& value(int v) { return raw(std::to_string(v)); }
    Json& value(const std::string& text) {
        std::string quoted = "\"";
        for (char c : text) {
            if (c == '"' || c == '\\') {
                quoted += '\\';
                quoted += c;
            } else if (static_cast<unsigned char>(c) < 0x20) {
                quoted += "\\u00" + hex2(static_cast<unsigned char>(c));
            } else {
                quoted += c;
            }
        }
        return raw(quoted + "\"");
    }
    Json& null() { return raw("null"); }
    Json& ports(PortMask mask) {
        open('[');
        for (int p = 0; p < 32; ++p)
            if ((mask >> p) & 1) value(p + 1);
        return close(']');
    }
    std::string text() const { return out_.str(); }

private:
    Json& raw(const std::string& text) {
        separate();
        out_ << text;
        return *this;
    }
    // A comma before every element but the first of its object or array; a
    // value right after its key takes none.
    void separate() {
        if (pendingKey_) {
            pendingKey_ = false;
            return;
        }
        if (first_.empty()) return;
        if (!first_.back()) out_ << ',';
        first_.back() = false;
    }

    std::ostringstream out_;
    std::vector<bool> first_;
    bool pendingKey_ = false;
};

}  // namespace

std::string portList(PortMask mask) {
    if (!mask) return "none";
    std::string out;
    auto add = [&](const std::string& s) { out += (out.empty() ? "" : ",") + s; };
    for (int port = 0; port < 32;) {
        if (!((mask >> port) & 1)) {
            ++port;
            continue;
        }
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
            if (c > 0 && chip0)
                for (EepromRange range : SwitchWideRanges)
                    for (EepromAddress a : range)
                        if ((*bank)[a.offset] != (*chip0)[a.offset]) chip.switchWideDifferences.push_back(a.offset);
        }
        config.chipStates.push_back(chip);
    }
    if (chip0) config.switchWide = decodeSwitchWide(*chip0);

    for (int p = 0; p < config.ports; ++p) {
        const Bank* bank = source.chips[static_cast<size_t>(p / PortsPerChip)];
        if (!bank) continue;
        const unsigned k = static_cast<unsigned>(p % PortsPerChip);  // p counts up from 0
        PortState port;
        port.port = p + 1;
        port.flowControl = layout::portFlag(*bank, k, layout::FlowControl);
        port.security = layout::portFlag(*bank, k, layout::Security);
        port.fullDuplex = layout::portFlag(*bank, k, layout::FullDuplex);
        port.trunkMember = layout::portFlag(*bank, k, layout::TrunkMember);
        port.forwardsTo = layout::portMask(*bank, k);
        config.portStates.push_back(port);
        if (p % PortsPerTrunk == 0 && port.trunkMember) config.trunks.push_back(p / PortsPerTrunk + 1);
    }

    config.vlanStore = source.vlanStore;
    config.vlans = layout::definedVlans(source.vlanEntries, config.ports);
    return config;
}

std::string configurationText(const SwitchConfiguration& config) {
    std::ostringstream out;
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
    if (const auto& wide = config.switchWide) {
        out << "hardware-version: " << wide->hardwareVersion << "\n";
        out << "aging: " << (wide->agingEnabled ? "enabled" : "disabled") << "\n";
        out << "aging-time: " << wide->agingMinutes << " min (code " << hex2(wide->agingTimeCode) << ")\n";
        out << "load-balancing: " << (wide->balanceByMac ? "mac" : "port") << "\n";
        for (const ChipState& chip : config.chipStates) {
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
    if (config.trunks.empty()) out << "none";
    for (size_t i = 0; i < config.trunks.size(); ++i) {
        const int first = PortsPerTrunk * (config.trunks[i] - 1) + 1;
        out << (i ? ", " : "") << config.trunks[i] << " (ports " << first << "-" << first + PortsPerTrunk - 1 << ")";
    }
    out << "\n";
    for (const PortState& port : config.portStates)
        out << "port " << port.port << ": flow-control " << onOff(port.flowControl) << ", security "
            << onOff(port.security) << ", full-duplex " << onOff(port.fullDuplex) << ", trunk "
            << (port.trunkMember ? "yes" : "no") << "\n";
    for (const PortState& port : config.portStates)
        out << "mask port " << port.port << ": " << portList(port.forwardsTo) << "\n";
    if (const auto& wide = config.switchWide) {
        if (!wide->staticMacTableValid) {
            out << "static-macs: bad end marker " << hex2(wide->staticMacEndMarker) << "\n";
        } else {
            out << "static-macs: " << wide->staticMacs.size() << "\n";
            for (size_t e = 0; e < wide->staticMacs.size(); ++e) {
                const StaticMac& mac = wide->staticMacs[e];
                out << "static-mac " << e + 1 << ": port " << mac.port << " -> " << targetName(mac.target) << " "
                    << (mac.target == StaticMac::Unknown ? hex2(static_cast<unsigned>(mac.destination))
                                                         : std::to_string(mac.destination))
                    << " " << macText(mac.mac) << "\n";
            }
        }
    }
    out << "vlan-store: " << vlanStoreName(config.vlanStore) << "\n";
    out << "vlans: " << config.vlans.size() << "\n";
    for (size_t v = 0; v < config.vlans.size(); ++v)
        out << "vlan " << v + 1 << ": " << portList(config.vlans[v]) << "\n";
    return out.str();
}

std::string configurationJson(const SwitchConfiguration& config) {
    Json j;
    j.open('{');
    j.key("model").open('{');
    j.key("code").value(int{config.modelCode});
    j.key("chips").value(config.chips);
    j.key("ports").value(config.ports);
    j.close('}');
    j.key("full_duplex_setting").value(config.fullDuplexSetting);

    j.key("chips").open('[');
    for (const ChipState& chip : config.chipStates) {
        j.open('{');
        j.key("chip").value(chip.chip);
        j.key("eeprom").value(chip.eeprom);
        if (chip.eeprom) {
            j.key("version").value(int{chip.version});
            j.key("checksum").value(int{chip.checksum});
            j.key("checksum_ok").value(chip.checksum == chip.computedChecksum);
            if (chip.chip > 0) {
                j.key("switch_wide_differs_at").open('[');
                for (uint8_t offset : chip.switchWideDifferences) j.value(int{offset});
                j.close(']');
            }
        }
        j.close('}');
    }
    j.close(']');

    const auto& wide = config.switchWide;
    j.key("hardware_version");
    wide ? j.value(std::string(wide->hardwareVersion)) : j.null();
    j.key("aging");
    if (wide) {
        j.open('{');
        j.key("enabled").value(wide->agingEnabled);
        j.key("minutes").value(wide->agingMinutes);
        j.key("code").value(int{wide->agingTimeCode});
        j.close('}');
    } else {
        j.null();
    }
    j.key("load_balancing");
    wide ? j.value(std::string(wide->balanceByMac ? "mac" : "port")) : j.null();

    j.key("trunks").open('[');
    for (int trunk : config.trunks) j.value(trunk);
    j.close(']');

    j.key("ports").open('[');
    for (const PortState& port : config.portStates) {
        j.open('{');
        j.key("port").value(port.port);
        j.key("flow_control").value(port.flowControl);
        j.key("security").value(port.security);
        j.key("full_duplex").value(port.fullDuplex);
        j.key("trunk_member").value(port.trunkMember);
        j.key("forwards_to").ports(port.forwardsTo);
        j.close('}');
    }
    j.close(']');

    j.key("static_macs");
    if (wide) {
        j.open('{');
        j.key("end_marker").value(int{wide->staticMacEndMarker});
        j.key("valid").value(wide->staticMacTableValid);
        j.key("entries").open('[');
        for (const StaticMac& mac : wide->staticMacs) {
            j.open('{');
            j.key("port").value(mac.port);
            j.key("destination").open('{').key(targetName(mac.target)).value(mac.destination).close('}');
            j.key("mac").value(macText(mac.mac));
            j.close('}');
        }
        j.close(']');
        j.close('}');
    } else {
        j.null();
    }

    j.key("vlan_store")
        .value(std::string(config.vlanStore == layout::VlanStorePlace::VlanEeprom ? "vlan-eeprom" : VlanFileName));
    j.key("vlans").open('[');
    for (PortMask vlan : config.vlans) j.ports(vlan);
    j.close(']');
    j.close('}');
    return j.text() + "\n";
}

}  // namespace morvale
