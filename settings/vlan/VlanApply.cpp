#include <cstdio>

#include "access/SwitchLayout.h"
#include "platform/Termination.h"
#include "settings/SettingRules.h"
#include "settings/vlan/VlanSettings.h"

namespace morvale {

namespace {

// Every chip's forwarding masks; a difference read back ends that chip's
// comparison, and the next chip is still read.
constexpr ApplyRange MaskBytes[] = {{layout::ForwardingMasks, ApplySource::ChipBank, ReadBack::StopRange}};

}  // namespace

void VlanSettings::applyVlans(Screen& screen, const char* /*direction*/) {
    saveCells(screen);  // the cells hold the edits of the VLAN on show

    // The list is cleaned and packed in the table itself, and stays so after
    // a refusal (the automatic row empty) or a failed write (the automatic
    // VLAN in row lastVlan, counted); the cells and the VLAN on show stay as
    // the user left them, and the next APPLY saves them into that row again.
    const VlanMasks applied =
        encodeVlanMasks(link_.images.ConfigImage, link_.lastChip() + 1, VlanTable, maxVlans, trunks_.trunkMember);
    lastVlan = static_cast<uint8_t>(applied.lastVlan);
    if (applied.refused()) {
        refuseLonePort(screen, applied.automatic.lastPort);
        return;
    }

    // The switch and the store change together: a signal waits for the end.
    // The list goes to the store the screen's was read from.
    const std::optional<layout::VlanStorePlace> store = store_.place();
    engine_.showStatus(screen, "Applying.......");
    bool stored = false;
    const ApplyOutcome outcome = TerminationSignals::runUninterrupted([&] {
        const ApplyOutcome written = writer_.apply(MaskBytes);
        if (written == ApplyOutcome::Ok) stored = storeApplied(applied);
        return written;
    });
    showApplyResult(screen, outcome, stored, store);
}

void VlanSettings::refuseLonePort(Screen& screen, int port) {
    char message[64];
    std::snprintf(message, sizeof message, "Error: VLAN %d will only contain one port (%d) !", lastVlan + 2, port + 1);
    engine_.showStatus(screen, message);
    engine_.waitSeconds(2);
    engine_.clearStatus(screen);
}

bool VlanSettings::storeApplied(const VlanMasks& applied) {
    lastVlan = static_cast<uint8_t>(dropAutomaticVlan(VlanTable, applied));
    return store_.rewriteVlanStore(entriesOf(VlanTable, size_t{lastVlan} + 1));
}

void VlanSettings::showApplyResult(Screen& screen, ApplyOutcome outcome, bool stored,
                                   std::optional<layout::VlanStorePlace> store) {
    if (outcome == ApplyOutcome::Failed || !stored) {
        // The switch's masks or the stored list are not what was applied.
        engine_.showStatus(screen, "Apply data fail !");
        if (outcome == ApplyOutcome::Ok && store == layout::VlanStorePlace::VlanFile) {
            // The switch has the new masks, but the VLAN file still holds
            // the old list: say so, and keep showing what was applied rather
            // than reloading the old definitions over it.
            engine_.waitSeconds(2);
            engine_.showStatus(screen, "VLAN file write fail !");
            showAppliedTable(screen);
        }
    } else {
        engine_.showStatus(screen, "OK !");
        const VlanRows applied = VlanTable;
        loadVlanTable();
        if (store_.place() == store) {
            engine_.drawItems(screen);
        } else {
            // The reload met a bus that stopped answering: the list applied
            // is the one stored.
            VlanTable = applied;
            showAppliedTable(screen);
        }
    }
    engine_.waitSeconds(2);
    engine_.clearStatus(screen);
}

void VlanSettings::showAppliedTable(Screen& screen) {
    currentVlan = 0;
    putRow(screen);
    engine_.drawItems(screen);
}

}  // namespace morvale
