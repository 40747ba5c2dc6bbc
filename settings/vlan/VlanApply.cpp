#include <cstdio>

#include "access/SwitchLayout.h"
#include "platform/Termination.h"
#include "settings/vlan/VlanSettings.h"

namespace morvale {

namespace {

using Flags = std::array<std::array<uint8_t, 32>, 32>;

// Every chip's forwarding masks; a difference read back ends that chip's
// comparison, and the next chip is still read.
constexpr ApplyRange MaskBytes[] = {{layout::ForwardingMasks, ApplySource::ChipBank, ReadBack::StopRange}};

}  // namespace

void VlanSettings::showAppliedTable(Screen& screen) {
    store_.currentVlan = 0;
    putRow(screen);
    engine_.drawItems(screen);
}

void VlanSettings::applyVlans(Screen& screen, const char* /*direction*/) {
    SwitchLink& link = engine_.link();
    const int lastChip = link.lastChip();
    const int ports = portCount();
    const int groups = ports / 4;
    const auto& member = trunks_.trunkMember;
    // The row after the last VLAN must stay inside the table.
    const int maxVlans = std::min<int>(store_.maxVlans, static_cast<int>(store_.VlanTable.size()) - 1);

    std::array<int, 32> size{};
    std::array<PortMask, 32> vlanMask{};
    Flags reach{};
    std::array<std::array<uint8_t, 32>, 8> share{};

    // 1. The cells hold the edits of the VLAN on show.
    saveCells(screen);

    // The list is cleaned and packed in a working copy. The table keeps the
    // rows where the user put them until the list has been stored, so that
    // after a refusal or a failed write the cells still belong to the row
    // they are saved into, and APPLY again starts from the same list.
    VlanRows table = store_.VlanTable;

    // 2. Clean the list: a trunk counts as one member (through its group's
    // first port); VLANs connecting fewer than two members go, duplicates
    // keep their lowest-numbered copy, and the rest close up.
    for (int v = 0; v < maxVlans; ++v) {
        for (int i = 0; i < ports; ++i)
            if (member[i] == 0 && table[v][i] == 1) ++size[v];
        for (int g = 0; g < groups; ++g)
            if (member[4 * g] == 1 && table[v][4 * g] == 1) ++size[v];
        if (size[v] < 2) table[v].fill(0);
        for (int i = 0; i < ports; ++i)
            if (table[v][i] == 1) vlanMask[v] |= PortMask{1} << i;
    }
    for (int v = 0; v < maxVlans; ++v) {
        if (vlanMask[v] == 0) continue;
        for (int w = v + 1; w < maxVlans; ++w) {
            if (vlanMask[w] != vlanMask[v]) continue;
            vlanMask[w] = 0;
            table[w].fill(0);
        }
    }
    int k = 0;
    for (int v = 0; v < maxVlans; ++v) {
        if (vlanMask[v] == 0) continue;
        if (k != v) table[k] = table[v];
        ++k;
    }
    store_.lastVlan = static_cast<uint8_t>(k > 0 ? k - 1 : 0);
    for (int v = k; v < maxVlans; ++v) table[v].fill(0);

    // 3. The ports in no VLAN form the automatic VLAN, which is never stored;
    // a single such port could reach nobody, so that is refused.
    const int t = store_.lastVlan + 1;
    table[t].fill(0);
    int alone = 0, lastAlone = 0;
    for (int i = 0; i < ports; ++i) {
        bool inVlan = false;
        for (int v = 0; v <= store_.lastVlan; ++v) inVlan = inVlan || table[v][i] == 1;
        if (inVlan) continue;
        table[t][i] = 1;
        ++alone;
        lastAlone = i;
    }
    bool added = false;
    if (alone == 1) {
        table[t].fill(0);
        char message[64];
        std::snprintf(message, sizeof message, "Error: VLAN %d will only contain one port (%d) !",
                      store_.lastVlan + 2, lastAlone + 1);
        engine_.showStatus(screen, message);
        link.port.waitSeconds(2);
        engine_.clearStatus(screen);
        return;
    }
    if (alone >= 2) {
        store_.lastVlan = static_cast<uint8_t>(t);
        added = true;
    }

    // 4. Every two members of a VLAN reach each other.
    for (int v = 0; v <= store_.lastVlan; ++v)
        for (int i = 0; i < ports; ++i)
            for (int j = 0; j < ports; ++j)
                if (table[v][i] == 1 && table[v][j] == 1) reach[i][j] = 1;

    // 5. Trunks: the ports sharing a VLAN with a trunk reach one member of
    // it (by port) or all of them (by MAC address), never their own partners.
    if (trunks_.trunkActive == 1) {
        const bool byMac = layout::balancesByMac(link.bank(0));
        for (int g = 0; g < groups; ++g) {
            int m0 = -1;
            for (int m = 0; m < 4 && m0 < 0; ++m)
                if (member[4 * g + m] == 1) m0 = m;
            if (m0 < 0) continue;
            for (int v = 0; v <= store_.lastVlan; ++v) {
                if (table[v][4 * g + m0] != 1) continue;
                for (int j = 0; j < ports; ++j)
                    if (table[v][j] == 1) share[g][j] = 1;
            }

            std::array<int, 32> sharing{};  // S: the ports sharing a VLAN, ascending
            int shared = 0;
            for (int j = 0; j < ports; ++j)
                if (share[g][j] == 1) sharing[shared++] = j;
            std::array<int, 4> positions{};  // M: the member positions, ascending
            int groupSize = 0;
            for (int m = 0; m < 4; ++m)
                if (member[4 * g + m] == 1) positions[groupSize++] = m;
            // A VLAN list that splits a trunk (some members in a VLAN, others
            // not) leaves fewer sharing ports than members: extra is then
            // negative, and the group is still balanced, with nothing to hand
            // out, so that no port reaches a member it should not.
            const int extra = shared - groupSize;
            if (extra == 0) continue;

            if (!byMac) {
                // Hand the sharing ports out in runs, lowest first; the last
                // groupSize ports of S stay with the member at position 0.
                const int q = extra > 0 ? extra / groupSize : 0, r = extra > 0 ? extra % groupSize : 0;
                int at = 0;
                for (int mi = 0; mi < groupSize; ++mi)
                    for (int n = 0; n < q; ++n) share[g][sharing[at++]] = static_cast<uint8_t>(positions[mi] + 1);
                for (int n = 0; n < r; ++n)
                    share[g][sharing[at++]] = static_cast<uint8_t>(positions[groupSize - 1] + 1);
                for (int j = 0; j < ports; ++j)
                    for (int mi = 0; mi < groupSize; ++mi) {
                        const int m = positions[mi];
                        reach[j][4 * g + m] = share[g][j] == m + 1 ? 1 : 0;
                    }
            } else {
                for (int j = 0; j < ports; ++j)
                    for (int m = 0; m < 4; ++m) reach[j][4 * g + m] = share[g][j] == 1 ? 1 : 0;
                for (int x = 4 * g; x < 4 * g + 4; ++x)
                    for (int m = 0; m < 4; ++m) reach[x][4 * g + m] = 0;
            }
        }
        for (int i = 0; i < ports; ++i) reach[i][i] = 0;
    }

    // 6. The masks of every chip, rebuilt entirely.
    for (int c = 0; c <= lastChip; ++c) {
        for (int p = 0; p < 8; ++p) {
            const int i = 8 * c + p;
            PortMask mask = 0;
            for (int j = 0; j < ports; ++j)
                if (reach[i][j] == 1) mask |= PortMask{1} << j;
            layout::setPortMask(link.bank(c), p, mask & ~(PortMask{1} << i));  // never to itself
        }
    }

    // 7. Write, renew the checksums, read back, then store the list: the
    // switch and the store change together, a signal waits for the end.
    engine_.showStatus(screen, "Applying.......");
    bool stored = false;
    const ApplyOutcome outcome = TerminationSignals::runUninterrupted([&] {
        const ApplyOutcome written = writer_.apply(MaskBytes);
        if (written == ApplyOutcome::Ok) {
            if (added) {
                // The automatic VLAN is for the masks only.
                table[store_.lastVlan].fill(0);
                --store_.lastVlan;
            }
            stored = store_.rewriteVlanStore(table, static_cast<int8_t>(store_.lastVlan));
        }
        return written;
    });

    if (outcome == ApplyOutcome::Failed) {
        engine_.showStatus(screen, "Apply data fail !");
    } else {
        engine_.showStatus(screen, "OK !");
        if (stored) {
            store_.loadVlanTable();
            engine_.drawItems(screen);
        } else {
            store_.VlanTable = table;
            // The switch has the new masks but the store still holds the old
            // list: say so, and keep showing what was applied rather than
            // reloading the old definitions over it.
            link.port.waitSeconds(2);
            engine_.showStatus(screen, "VLAN file write fail !");
            showAppliedTable(screen);
        }
    }
    link.port.waitSeconds(2);
    engine_.clearStatus(screen);
}

}  // namespace morvale
