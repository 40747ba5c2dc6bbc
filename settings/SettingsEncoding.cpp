#include "settings/SettingsEncoding.h"

#include <algorithm>

#include "access/SwitchConfiguration.h"
#include "access/VlanFile.h"
#include "settings/VlanApplySteps.h"

namespace morvale {

namespace {

constexpr int PortsPerChip = 8;

size_t at(int index) { return static_cast<size_t>(index); }

class Encoder {
public:
    Encoder(const SwitchContents& current, const SwitchSettings& wanted)
        : out(current), wanted_(wanted), chips_(current.chipCount()), ports_(PortsPerChip * chips_) {}

    void aging(const SwitchSettings& current) {
        Bank& chip0 = bank(0);
        layout::setAgingEnabled(chip0, wanted_.agingEnabled);
        // The time is stored when aging is enabled with it; a time changed
        // while aging stays disabled takes an APPLY with aging enabled first.
        if (wanted_.agingEnabled || wanted_.agingMinutes != current.agingMinutes)
            chip0[layout::AgingTime.offset] = static_cast<uint8_t>(wanted_.agingMinutes * layout::AgingCodePerMinute);
        toEveryChip(layout::AgingControl);
        toEveryChip(layout::AgingTime);
    }

    void trunks() {
        out.vlanStore.entries.assign(
            out.vlanStore.place == layout::VlanStorePlace::VlanEeprom ? at(layout::VlanEepromEntries) : 0, 0);
        bank(0)[layout::LoadBalancing.offset] |= layout::BalanceByMacBit;
        toEveryChip(layout::LoadBalancing);

        const PortMask trunkPorts = wanted_.trunkPorts() & portsOfChips(chips_);
        const PortMask allPorts = portsOfChips(chips_);
        for (int c = 0; c < chips_; ++c)
            for (unsigned k = 0; k < PortsPerChip; ++k) {
                const unsigned port = PortsPerChip * unsigned(c) + k;
                const bool member = (trunkPorts >> port) & 1;
                layout::setPortFlag(bank(c), k, layout::TrunkMember, member);
                PortMask mask = allPorts & ~(PortMask{1} << port);
                if (member) mask &= ~(PortMask{0xF} << (port / 4 * 4));  // never to its trunk partners
                layout::setPortMask(bank(c), k, mask);
            }
        repointStaticMacs();
    }

    void staticMacs() {
        const TrunkMembers member = trunkMembers();
        auto destination = [&](uint8_t port) { return member[port] == 1 ? layout::trunkDestination(port) : port; };
        Bank& chip0 = bank(0);
        const int count = static_cast<int>(wanted_.staticMacs.size());
        for (int e = 0; e < layout::StaticMacEntries; ++e) {
            // Slots past the count hold an empty entry, as a table never
            // filled there gives.
            layout::MacEntry entry;
            if (e < count) {
                const SwitchSettings::StaticMac& mac = wanted_.staticMacs[at(e)];
                entry.port = static_cast<uint8_t>(mac.port - 1);
                entry.mac = mac.mac;
            }
            entry.destination = destination(entry.port);
            layout::setStaticMacEntry(chip0, e, entry);
        }
        chip0[layout::StaticMacEnd.offset] = layout::staticMacEndMarker(count);
        toEveryChip(layout::StaticMacTable);
        toEveryChip(layout::StaticMacEnd);
    }

    void ports() {
        for (int c = 0; c < chips_; ++c)
            for (unsigned k = 0; k < PortsPerChip; ++k) {
                const SwitchSettings::Port& port = wanted_.portSettings[PortsPerChip * at(c) + k];
                layout::setPortFlag(bank(c), k, layout::FlowControl, port.flowControl);
                layout::setPortFlag(bank(c), k, layout::Security, port.security);
                if (k < 2) layout::setPortFlag(bank(c), k, layout::FullDuplex, port.fullDuplex);
            }
    }

    // The VLAN apply's steps; false when a port would be left alone.
    bool vlans() {
        VlanRows table{};
        for (size_t v = 0; v < wanted_.vlans.size() && v < table.size(); ++v)
            for (size_t i = 0; i < at(ports_); ++i) table[v][i] = (wanted_.vlans[v] >> i) & 1u;
        const TrunkMembers member = trunkMembers();
        const bool trunkActive = std::find(member.begin(), member.end(), 1) != member.end();
        const int maxVlans = std::min<int>(wanted_.maxVlans(), static_cast<int>(table.size()) - 1);

        const int vlans = cleanVlanList(table, maxVlans, ports_, member);
        int lastVlan = vlans > 0 ? vlans - 1 : 0;
        const AutomaticVlan automatic = addAutomaticVlan(table, lastVlan, ports_);
        if (automatic.refused()) return false;
        if (automatic.added()) ++lastVlan;
        ReachTable reach = buildReachTable(table, lastVlan, ports_);
        if (trunkActive) adjustForTrunks(reach, table, lastVlan, ports_, member, layout::balancesByMac(bank(0)));
        const std::array<PortMask, 32> masks = masksFromReach(reach, ports_);
        for (int c = 0; c < chips_; ++c)
            for (unsigned k = 0; k < PortsPerChip; ++k)
                layout::setPortMask(bank(c), k, masks[PortsPerChip * at(c) + k]);

        // The automatic VLAN is for the masks only; with no VLAN left one
        // empty row is stored.
        if (automatic.added()) --lastVlan;
        const bool eeprom = out.vlanStore.place == layout::VlanStorePlace::VlanEeprom;
        const size_t rows =
            std::min<size_t>(at(lastVlan) + 1, eeprom ? at(layout::VlanEepromEntries) : at(VlanFileEntries));
        std::vector<PortMask>& entries = out.vlanStore.entries;
        entries.assign(eeprom ? at(layout::VlanEepromEntries) : rows, 0);
        for (size_t v = 0; v < rows; ++v)
            for (size_t i = 0; i < table[v].size(); ++i)
                if (table[v][i] == 1) entries[v] |= PortMask{1} << i;
        return true;
    }

    void renewChecksums() {
        for (int c = 0; c < chips_; ++c) bank(c)[layout::Checksum.offset] = layout::checksumOf(bank(c));
    }

    SwitchContents out;

private:
    Bank& bank(int c) { return out.chips[at(c)]; }

    // Chip 0's bytes of `range` into every other chip.
    void toEveryChip(EepromRange range) {
        for (int c = 1; c < chips_; ++c)
            for (EepromAddress a : range) bank(c)[a.offset] = bank(0)[a.offset];
    }

    // The trunk-member bit of every port, as the chips hold it.
    TrunkMembers trunkMembers() {
        TrunkMembers member{};
        for (int p = 0; p < ports_; ++p)
            member[at(p)] = layout::portFlag(bank(p / PortsPerChip), unsigned(p % PortsPerChip), layout::TrunkMember);
        return member;
    }

    // Each chip's stored entries pointed at the trunk of their port, or at
    // the port when it left its trunk; a chip with no entries ends the pass.
    void repointStaticMacs() {
        const TrunkMembers member = trunkMembers();
        for (int c = 0; c < chips_; ++c) {
            Bank& chip = bank(c);
            const int count = layout::staticMacCount(chip[layout::StaticMacEnd.offset]);
            if (count == 0) break;
            for (int e = 0; e < count; ++e) {
                const uint8_t port = chip[layout::staticMacPort(e).offset];
                uint8_t& destination = chip[layout::staticMacDestination(e).offset];
                if (port >= member.size()) continue;  // not a port of any model
                if (layout::pointsAtTrunk(destination)) {
                    if (member[port] == 0) destination = port;
                } else if (member[port] == 1) {
                    destination = layout::trunkDestination(port);
                }
            }
        }
    }

    const SwitchSettings& wanted_;
    int chips_;
    int ports_;
};

}  // namespace

layout::VlanStoreEntries readVlanEntries(const VlanStoreContents& store) {
    layout::VlanStoreEntries entries{};
    const bool eeprom = store.place == layout::VlanStorePlace::VlanEeprom;
    const size_t most = eeprom ? at(layout::VlanEepromEntries) : entries.size();
    for (size_t v = 0; v < store.entries.size() && v < most; ++v) {
        if (eeprom && store.entries[v] == 0) break;  // the first empty entry ends the list
        entries[v] = store.entries[v];
    }
    return entries;
}

SwitchSettings decodeSettings(const SwitchContents& contents) {
    ConfigurationSource source;
    source.modelCode = contents.modelCode;
    for (int c = 0; c < contents.chipCount(); ++c) source.chips[at(c)] = &contents.chips[at(c)];
    source.fullDuplexSetting = contents.fullDuplexSetting;
    source.vlanStore = contents.vlanStore.place;
    source.vlanEntries = readVlanEntries(contents.vlanStore);
    return decodeConfiguration(source).settings;
}

EncodeResult encodeSettings(const SwitchContents& current, const SwitchSettings& wanted) {
    EncodeResult result;
    result.contents = current;
    const SwitchSettings was = decodeSettings(current);
    result.errors = validateSettings(was, wanted, current.fullDuplexSetting);
    if (!result.ok()) return result;

    const SettingsSteps steps = stepsBetween(was, wanted);
    Encoder encoder(current, wanted);
    if (steps.aging) encoder.aging(was);
    if (steps.trunks) encoder.trunks();
    if (steps.staticMacs) encoder.staticMacs();
    if (steps.ports) encoder.ports();
    if (steps.vlans && !encoder.vlans()) {
        // Validation refuses a lone port first; this keeps the refusal if it did not.
        result.errors.push_back({"vlans", "a port would be left alone outside every VLAN"});
        return result;
    }
    if (steps.any()) encoder.renewChecksums();
    result.contents = encoder.out;
    return result;
}

}  // namespace morvale
