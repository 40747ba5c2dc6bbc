/*
 * Turns settings into bytes of the chips' images and, for trunks, reads the members back. A
 * switch-wide byte is set in chip 0 and then copied to the other chips, while per-port flags and
 * masks go to the chip that holds the port, eight ports to a chip. The trunk members decide static
 * MAC destinations and forwarding masks, so they are passed into those steps. Trunk encoding
 * rewrites every forwarding mask, so VLAN masks have to be encoded after it.
 */
#include "settings/SettingRules.h"

#include <algorithm>

namespace morvale {

namespace {

constexpr int PortsPerChip = 8;

size_t at(int index) { return static_cast<size_t>(index); }

// Chip 0's bytes of `range` into every other chip of the unit.
void toEveryChip(Image& chips, int chipCount, EepromRange range) {
    for (int c = 1; c < chipCount; ++c)
        for (EepromAddress a : range) chips[at(c)][a.offset] = chips[0][a.offset];
}

// The pass over the images themselves.
class ImageTables final : public StaticMacTables {
public:
    explicit ImageTables(Image& chips) : chips_(chips) {}
    void openChip(int /*chip*/) override {}
    uint8_t read(int chip, EepromAddress a) override { return chips_[at(chip)][a.offset]; }
    void write(int chip, EepromAddress a, uint8_t value) override { chips_[at(chip)][a.offset] = value; }

private:
    Image& chips_;
};

}  // namespace

void encodeAging(Image& chips, int chipCount, bool enabled, std::optional<int> minutes) {
    Bank& chip0 = chips[0];
    layout::setAgingEnabled(chip0, enabled);
    // Without minutes chip 0 keeps its stored time, and the copy below still brings the other
    // chips into line with it.
    if (minutes) chip0[layout::AgingTime.offset] = static_cast<uint8_t>(*minutes * layout::AgingCodePerMinute);
    toEveryChip(chips, chipCount, layout::AgingControl);
    toEveryChip(chips, chipCount, layout::AgingTime);
}

TrunkMembers trunkMembersOf(PortMask trunkPorts) {
    TrunkMembers member{};
    for (size_t p = 0; p < member.size(); ++p) member[p] = (trunkPorts >> p) & 1u;
    return member;
}

TrunkMembers trunkMembersIn(const Image& chips, int chipCount) {
    TrunkMembers member{};
    // Port index 11 is chip 1, flag 3; entries past the unit's ports stay 0.
    for (int p = 0; p < PortsPerChip * chipCount; ++p)
        member[at(p)] = layout::portFlag(chips[at(p / PortsPerChip)], unsigned(p % PortsPerChip), layout::TrunkMember);
    return member;
}

void encodeTrunks(Image& chips, int chipCount, const TrunkMembers& member) {
    // Only the balancing bit is set; the byte's other bits stay as they are.
    chips[0][layout::LoadBalancing.offset] |= layout::BalanceByMacBit;
    toEveryChip(chips, chipCount, layout::LoadBalancing);

    // Every bank is cleared, since the loop below fills masks only for the unit's chips.
    for (Bank& bank : chips)
        for (EepromAddress a : layout::ForwardingMasks) bank[a.offset] = 0;
    const PortMask allPorts = portsOfChips(chipCount);
    for (int c = 0; c < chipCount; ++c)
        for (unsigned k = 0; k < PortsPerChip; ++k) {
            const unsigned port = PortsPerChip * unsigned(c) + k;
            const bool inTrunk = member[port] == 1;
            layout::setPortFlag(chips[at(c)], k, layout::TrunkMember, inTrunk);
            PortMask mask = allPorts & ~(PortMask{1} << port);
            // Port index 6 gives 6 / 4 * 4 = 4, so bits 4 to 7 drop out of its mask.
            if (inTrunk) mask &= ~(PortMask{0xF} << (port / 4 * 4));  // never to its trunk partners
            layout::setPortMask(chips[at(c)], k, mask);
        }
}

// Writes only where the destination disagrees with the port's membership, so a second pass with
// the same members has nothing to write. The port byte itself is only read, which is what lets an
// entry return to its port later.
void repointStaticMacs(StaticMacTables& tables, int chipCount, const TrunkMembers& member) {
    for (int c = 0; c < chipCount; ++c) {
        tables.openChip(c);
        const int count = layout::staticMacCount(tables.read(c, layout::StaticMacEnd));
        if (count == 0) break;
        for (int e = 0; e < count; ++e) {
            const uint8_t port = tables.read(c, layout::staticMacPort(e));
            const uint8_t destination = tables.read(c, layout::staticMacDestination(e));
            if (port >= member.size()) continue;  // not a port of any model
            if (layout::pointsAtTrunk(destination)) {
                if (member[port] == 0) tables.write(c, layout::staticMacDestination(e), port);
            } else if (member[port] == 1) {
                tables.write(c, layout::staticMacDestination(e), layout::trunkDestination(port));
            }
        }
    }
}

void repointStaticMacs(Image& chips, int chipCount, const TrunkMembers& member) {
    ImageTables tables(chips);
    repointStaticMacs(tables, chipCount, member);
}

void encodeStaticMacs(Image& chips, int chipCount, const StaticMacSlots& slots, int count, const TrunkMembers& member) {
    const int ports = PortsPerChip * chipCount;
    Bank& chip0 = chips[0];
    for (int e = 0; e < layout::StaticMacEntries; ++e) {
        const StaticMacEntry& entry = slots[at(e)];
        // Five bits keep the index inside the 32 ports; a port the unit has
        // then counts from 0 (a stale 33 is 1 and becomes index 0).
        uint8_t p = static_cast<uint8_t>(entry.port & 0x1F);
        // 0 stays 0, and a number above the unit's ports, such as 20 on a 16-port unit, is not
        // lowered.
        if (p != 0 && p <= ports) --p;
        layout::setStaticMacEntry(chip0, e, {p, member[p] == 1 ? layout::trunkDestination(p) : p, entry.mac});
    }
    chip0[layout::StaticMacEnd.offset] = layout::staticMacEndMarker(count);
    toEveryChip(chips, chipCount, layout::StaticMacTable);
    toEveryChip(chips, chipCount, layout::StaticMacEnd);
}

void encodePorts(Image& chips, int chipCount, std::span<const SwitchSettings::Port> ports) {
    for (int c = 0; c < chipCount; ++c)
        for (unsigned k = 0; k < PortsPerChip; ++k) {
            const size_t p = PortsPerChip * at(c) + k;
            // A span shorter than the unit leaves the flags of the remaining ports untouched.
            if (p >= ports.size()) return;
            Bank& bank = chips[at(c)];
            layout::setPortFlag(bank, k, layout::FlowControl, ports[p].flowControl);
            layout::setPortFlag(bank, k, layout::Security, ports[p].security);
            if (k < 2) layout::setPortFlag(bank, k, layout::FullDuplex, ports[p].fullDuplex);
        }
}

VlanMasks encodeVlanMasks(Image& chips, int chipCount, VlanRows& table, int maxVlans, const TrunkMembers& member) {
    const int ports = std::min(PortsPerChip * chipCount, 32);
    // The row after the last VLAN must stay inside the table.
    const int rows = std::min<int>(maxVlans, static_cast<int>(table.size()) - 1);
    VlanMasks applied;
    const int vlans = cleanVlanList(table, rows, ports, member);
    // Rows count from 0: three VLANs give 2, and an empty list gives 0, the same as a single VLAN.
    applied.lastVlan = vlans > 0 ? vlans - 1 : 0;
    applied.automatic = addAutomaticVlan(table, applied.lastVlan, ports);
    // Leaves before any mask is written, so the chips are unchanged; the table has already been
    // through the cleaning by then.
    if (applied.refused()) return applied;
    if (applied.automatic.added()) ++applied.lastVlan;

    // Built only now, so that the automatic VLAN's row counts in the reach.
    ReachTable reach = buildReachTable(table, applied.lastVlan, ports);
    const bool trunkActive = std::find(member.begin(), member.end(), 1) != member.end();
    if (trunkActive) adjustForTrunks(reach, table, applied.lastVlan, ports, member, layout::balancesByMac(chips[0]));
    const std::array<PortMask, 32> masks = masksFromReach(reach, ports);
    for (int c = 0; c < chipCount; ++c)
        for (unsigned k = 0; k < PortsPerChip; ++k)
            layout::setPortMask(chips[at(c)], k, masks[PortsPerChip * at(c) + k]);
    return applied;
}

// Needs the table as encodeVlanMasks left it: with lastVlan 3 and an automatic VLAN added, row 3
// is cleared and 2 returned; with none added the table is untouched.
int dropAutomaticVlan(VlanRows& table, const VlanMasks& applied) {
    if (!applied.automatic.added()) return applied.lastVlan;
    table[at(applied.lastVlan)].fill(0);
    return applied.lastVlan - 1;
}

}  // namespace morvale
