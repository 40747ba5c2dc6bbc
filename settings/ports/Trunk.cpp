#include "settings/ports/TrunkSettings.h"

#include "access/SwitchLayout.h"
#include "platform/Termination.h"

namespace morvale {

namespace {
// The switch-wide load-balancing byte, then each chip's register block and
// forwarding masks. A difference in the load-balancing byte ends the whole
// read-back, one in the register block that chip's comparison of it; the
// masks are not read back.
constexpr ApplyRange TrunkBytes[] = {
    {layout::LoadBalancing, ApplySource::SwitchWide, ReadBack::StopSwitch},
    {layout::PortRegisters, ApplySource::ChipBank, ReadBack::StopRange},
    {layout::ForwardingMasks, ApplySource::ChipBank, ReadBack::Skip},
};
}  // namespace

void TrunkSettings::fillTrunkScreen() {
    SwitchLink& link = engine_.link();
    const uint8_t lastChip = link.lastChip();
    trunkActive = 0;
    trunkMember.fill(0);
    for (uint8_t c = 0; c <= lastChip; ++c) {
        link.port.selectBus(c);
        for (unsigned k = 0; k < 8; ++k) {
            const uint8_t even = link.bus.eepromReadByte(layout::portRegister(k, layout::TrunkMember));
            trunkMember[8 * c + k] = (even & layout::TrunkMember.bit) ? 1 : 0;
            if (trunkMember[8 * c + k]) trunkActive = 1;
        }
    }
    // A group shows as a trunk when its first port is a member.
    Screen& screen = engine_.catalogue().trunkPorts;
    for (uint8_t g = 0; g < 2 * (lastChip + 1); ++g) setCheck(screen.item(g), trunkMember[4 * g] == 1);
}

void TrunkSettings::applyTrunk(Screen& screen, const char* /*direction*/) {
    SwitchLink& link = engine_.link();
    const uint8_t lastChip = link.lastChip();

    // Applying trunks discards the VLANs; ask first whenever the store holds
    // one with a port of this unit. A read that finds another store than the
    // one the screens were filled from was made on a bus that stopped
    // answering: nothing is written then.
    const std::optional<layout::VlanStorePlace> store = vlanStore_.place();
    const std::vector<PortMask> vlans = vlanStore_.readVlans();
    if (store && vlanStore_.place() != store) {
        engine_.showApplyOutcome(screen, ApplyOutcome::Failed, 1);
        engine_.clearStatus(screen);
        return;
    }
    if (!vlans.empty() && vlans[0] != 0) {
        const uint8_t answer = engine_.runDialog(engine_.catalogue().trunkConfirm);
        engine_.drawItems(screen);
        if (answer != 1) return;
    }

    // From the clearing of the VLAN store to the re-pointed static MAC
    // entries the switch is being changed: a signal waits for the end.
    const ApplyOutcome outcome = TerminationSignals::runUninterrupted([&] {
        // Every change of the store is followed by a read of it, which
        // renews place(); the VLAN Mapping screen reloads its table from the
        // store whenever it is entered.
        if (!vlanStore_.clearVlanStore()) return ApplyOutcome::Failed;
        vlanStore_.readVlans();

        engine_.showStatus(screen, "Applying.......");

        link.bank(0)[layout::LoadBalancing.offset] |= layout::BalanceByMacBit;

        std::array<uint8_t, 8> groupSizes{};
        trunkActive = 0;
        for (uint8_t g = 0; g < 2 * (lastChip + 1); ++g) {
            const bool on = screen.item(g).optionIndex == 1;
            for (unsigned m = 0; m < 4; ++m) trunkMember[4 * g + m] = on ? 1 : 0;
            groupSizes[g] = on ? 4 : 0;
            if (on) trunkActive = 1;
        }

        for (uint8_t c = 0; c <= lastChip; ++c) {
            Bank& bank = link.bank(c);
            for (unsigned k = 0; k < 8; ++k)
                layout::setPortFlag(bank, k, layout::TrunkMember, trunkMember[8 * c + k] != 0);
        }

        buildForwardMasks(groupSizes);

        const ApplyOutcome written = writer_.apply(TrunkBytes);
        if (written != ApplyOutcome::Ok) return written;
        return fixStaticMacDestinations() ? ApplyOutcome::Ok : ApplyOutcome::Failed;
    });

    engine_.showApplyOutcome(screen, outcome, 1);
    if (outcome == ApplyOutcome::Ok) vlanStore_.readVlans();
    engine_.clearStatus(screen);
}

void TrunkSettings::buildForwardMasks(const std::array<uint8_t, 8>& groupSizes) {
    SwitchLink& link = engine_.link();
    const uint8_t lastChip = link.lastChip();
    const PortMask allPorts = portsOfChips(lastChip + 1);

    for (Bank& bank : link.images.ConfigImage)
        for (EepromAddress a : layout::ForwardingMasks) bank[a.offset] = 0;

    for (uint8_t c = 0; c <= lastChip; ++c) {
        Bank& bank = link.bank(c);
        for (unsigned k = 0; k < 8; ++k) {
            const unsigned s = 8 * c + k;
            PortMask mask = allPorts;
            const unsigned group = s / 4;
            if (groupSizes[group] == 4) mask &= ~(PortMask{0xF} << (4 * group));  // never to its trunk partners
            mask &= ~(PortMask{1} << s);                                          // never to itself
            layout::setPortMask(bank, k, mask);
        }
    }
}

bool TrunkSettings::fixStaticMacDestinations() {
    SwitchLink& link = engine_.link();
    const uint8_t lastChip = link.lastChip();
    bool written = true;
    // Each destination is read back as soon as it is written; the table lies
    // past the checksummed bytes, so no checksum changes.
    auto rewrite = [&](uint8_t chip, EepromAddress address, uint8_t value) {
        if (writer_.writeByte(chip, address, value) != ApplyOutcome::Ok) written = false;
    };
    for (uint8_t c = 0; c <= lastChip; ++c) {
        link.port.selectBus(c);
        const int count = layout::staticMacCount(link.bus.eepromReadByte(layout::StaticMacEnd));
        if (count == 0) break;  // every chip holds the same table
        for (int i = 0; i < count; ++i) {
            const uint8_t port = link.bus.eepromReadByte(layout::staticMacPort(i));
            const uint8_t destination = link.bus.eepromReadByte(layout::staticMacDestination(i));
            if (port >= trunkMember.size()) continue;  // not a port of any model
            if (layout::pointsAtTrunk(destination)) {
                if (trunkMember[port] == 0) rewrite(c, layout::staticMacDestination(i), port);
            } else if (trunkMember[port] == 1) {
                rewrite(c, layout::staticMacDestination(i), layout::trunkDestination(port));
            }
        }
    }
    // A bus that died during the pass reads as an empty or foreign table, not
    // as a failure: chip 0's version byte shows it answered to the end.
    return written && link.stillAnswers();
}

}  // namespace morvale
