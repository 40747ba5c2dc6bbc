#include "settings/ports/TrunkSettings.h"

#include "platform/Termination.h"

namespace morvale {

namespace {

constexpr unsigned BalanceByte = 0x01;
constexpr uint8_t MacBasedBalance = 0x08;
constexpr unsigned RegisterFirst = 0x20, RegisterLast = 0x2F;
constexpr uint8_t TrunkBit = 0x02;  // even byte 0x20 + 2k
constexpr unsigned MaskFirst = 0x30, MaskLast = 0x4F;

constexpr unsigned MacCountByte = 0x5F, MacTable = 0x60, MacEntrySize = 8, MacEntriesMax = 20;
constexpr uint8_t TrunkDestination = 0x20;  // destination byte: 0x20 + group points at a trunk

}  // namespace

void TrunkSettings::fillTrunkScreen() {
    SwitchLink& link = engine_.link();
    const int lastChip = link.lastChip();
    trunkActive = 0;
    trunkMember.fill(0);
    for (int c = 0; c <= lastChip; ++c) {
        link.port.selectBus(static_cast<uint8_t>(c));
        for (int k = 0; k < 8; ++k) {
            const uint8_t even = link.bus.eepromReadByte(RegisterFirst + 2 * k);
            trunkMember[8 * c + k] = (even & TrunkBit) ? 1 : 0;
            if (trunkMember[8 * c + k]) trunkActive = 1;
        }
    }
    // A group shows as a trunk when its first port is a member.
    Screen& screen = engine_.catalogue().trunkPorts;
    for (int g = 0; g < 2 * (lastChip + 1); ++g) setCheck(screen.items[g], trunkMember[4 * g] == 1);
}

void TrunkSettings::applyTrunk(Screen& screen, const char* /*direction*/) {
    SwitchLink& link = engine_.link();
    const int lastChip = link.lastChip();

    // Applying trunks discards the VLANs; ask first whenever the store holds one.
    vlanStore_.loadVlanTable();
    bool vlansStored = false;
    for (uint8_t flag : vlanStore_.VlanTable[0]) vlansStored = vlansStored || flag != 0;
    if (vlansStored) {
        const uint8_t answer = engine_.runDialog(engine_.catalogue().trunkConfirm);
        engine_.drawItems(screen);
        if (answer != 1) return;
    }

    // From the clearing of the VLAN store to the re-pointed static MAC
    // entries the switch is being changed: a signal waits for the end.
    const bool failed = TerminationSignals::runUninterrupted([&] {
        vlanStore_.writeVlanStore(nullptr, -1);
        vlanStore_.loadVlanTable();

        engine_.showStatus(screen, "Applying.......");

        Bank& bank0 = link.bank(0);
        bank0[BalanceByte] |= MacBasedBalance;

        std::array<uint8_t, 8> groupSizes{};
        trunkActive = 0;
        for (int g = 0; g < 2 * (lastChip + 1); ++g) {
            const bool on = screen.items[g].optionIndex == 1;
            for (int p = 4 * g; p < 4 * g + 4; ++p) trunkMember[p] = on ? 1 : 0;
            groupSizes[g] = on ? 4 : 0;
            if (on) trunkActive = 1;
        }

        for (int c = 0; c <= lastChip; ++c) {
            Bank& bank = link.bank(c);
            for (int k = 0; k < 8; ++k) {
                uint8_t& even = bank[RegisterFirst + 2 * k];
                even = trunkMember[8 * c + k] ? static_cast<uint8_t>(even | TrunkBit)
                                               : static_cast<uint8_t>(even & ~TrunkBit);
            }
        }

        buildForwardMasks(groupSizes);

        for (int c = 0; c <= lastChip; ++c) {
            link.port.selectBus(static_cast<uint8_t>(c));
            Bank& bank = link.bank(c);
            bank[BalanceByte] = bank0[BalanceByte];  // the chip's copy of the switch-wide byte
            link.bus.eepromWriteByte(BalanceByte, bank0[BalanceByte]);
            for (unsigned a = RegisterFirst; a <= RegisterLast; ++a) link.bus.eepromWriteByte(a, bank[a]);
            for (unsigned a = MaskFirst; a <= MaskLast; ++a) link.bus.eepromWriteByte(a, bank[a]);
        }

        bool failed = writeBack_.updateChecksums() == 0;

        // Read back the switch-wide byte and the register block; the masks are not read.
        for (int c = 0; c <= lastChip; ++c) {
            link.port.selectBus(static_cast<uint8_t>(c));
            if (link.bus.eepromReadByte(BalanceByte) != bank0[BalanceByte]) {
                failed = true;
                break;
            }
            if (!writeBack_.readBackMatches(link.bank(c), RegisterFirst, RegisterLast)) failed = true;
        }

        if (!failed) fixStaticMacDestinations();
        return failed;
    });

    engine_.showApplyOutcome(screen, failed, 1);
    if (!failed) vlanStore_.loadVlanTable();
    engine_.clearStatus(screen);
}

void TrunkSettings::buildForwardMasks(const std::array<uint8_t, 8>& groupSizes) {
    SwitchLink& link = engine_.link();
    const int lastChip = link.lastChip();
    const int ports = 8 * (lastChip + 1);
    const PortMask allPorts = ports >= 32 ? ~PortMask{0} : ((PortMask{1} << ports) - 1);

    for (int c = 0; c < 4; ++c)
        for (unsigned a = MaskFirst; a <= MaskLast; ++a) link.bank(c)[a] = 0;

    for (int c = 0; c <= lastChip; ++c) {
        Bank& bank = link.bank(c);
        for (int k = 0; k < 8; ++k) {
            const int s = 8 * c + k;
            PortMask mask = allPorts;
            const int group = s / 4;
            if (groupSizes[group] == 4) mask &= ~(PortMask{0xF} << (4 * group));  // never to its trunk partners
            mask &= ~(PortMask{1} << s);                                          // never to itself
            const unsigned at = MaskFirst + 4 * k;
            bank[at] = static_cast<uint8_t>(mask >> 24);
            bank[at + 1] = static_cast<uint8_t>(mask >> 16);
            bank[at + 2] = static_cast<uint8_t>(mask >> 8);
            bank[at + 3] = static_cast<uint8_t>(mask);
        }
    }
}

void TrunkSettings::fixStaticMacDestinations() {
    SwitchLink& link = engine_.link();
    const int lastChip = link.lastChip();
    for (int c = 0; c <= lastChip; ++c) {
        link.port.selectBus(static_cast<uint8_t>(c));
        const uint8_t marker = link.bus.eepromReadByte(MacCountByte);
        unsigned count = marker < MacCountByte ? 0 : (marker - MacCountByte) / MacEntrySize;
        if (count > MacEntriesMax) count = MacEntriesMax;
        if (count == 0) return;  // every chip holds the same table
        for (unsigned i = 0; i < count; ++i) {
            const unsigned entry = MacTable + MacEntrySize * i;
            const uint8_t port = link.bus.eepromReadByte(entry);
            const uint8_t destination = link.bus.eepromReadByte(entry + 1);
            if (port >= trunkMember.size()) continue;  // not a port of any model
            if (destination & TrunkDestination) {
                if (trunkMember[port] == 0) link.bus.eepromWriteByte(entry + 1, port);
            } else if (trunkMember[port] == 1) {
                link.bus.eepromWriteByte(entry + 1, static_cast<uint8_t>(TrunkDestination + port / 4));
            }
        }
    }
}

}  // namespace morvale
