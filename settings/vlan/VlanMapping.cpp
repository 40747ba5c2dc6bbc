/*
 * Edits the VLAN list one VLAN at a time: VlanTable holds a row per VLAN, and the screen's check
 * cells hold the row that currentVlan selects. Loading fills the table from the store, and
 * PREVIOUS and NEXT save the cells into the table before they change currentVlan, since otherwise
 * the edits would be lost or land in another row. Toggling a cell also keeps the ports of a trunk
 * group together.
 */
#include <cstdio>

#include "settings/vlan/VlanSettings.h"

namespace morvale {

namespace {
constexpr int VlanIdItem = VlanMappingItem::VlanId;
constexpr int CellsPerRow = 8;
}  // namespace

// Replaces the whole table, unsaved edits included, and returns to the first VLAN. Bit s of a
// stored mask is port s, so 0x05 marks ports 0 and 2. The cells are set but not drawn; that is
// left to the caller.
void VlanSettings::loadVlanTable() {
    const int ports = portCount();
    for (auto& row : VlanTable) row.fill(0);
    const std::vector<PortMask> vlans = store_.readVlans();
    currentVlan = 0;
    for (size_t n = 0; n < vlans.size(); ++n)
        for (uint8_t s = 0; s < ports; ++s) VlanTable[n][s] = (vlans[n] >> s) & 1u;
    // An index, not a count: three VLANs give 2, while one VLAN and an empty list both give 0.
    lastVlan = static_cast<uint8_t>(vlans.empty() ? 0 : vlans.size() - 1);
    putRow(engine_.catalogue().vlanMapping);
}

int VlanSettings::portCount() const { return std::min(engine_.link().ports(), 32); }

// Port i has its cell at item i + 1, a shift that all the cell loops here share.
void VlanSettings::saveCells(Screen& screen) {
    if (currentVlan >= VlanTable.size()) return;
    auto& row = VlanTable[currentVlan];
    const int ports = portCount();
    for (uint8_t i = 0; i < ports; ++i) row[i] = screen.item(i + 1).optionIndex == 1 ? 1 : 0;
}

void VlanSettings::putRow(Screen& screen) {
    if (currentVlan >= VlanTable.size()) return;
    const auto& row = VlanTable[currentVlan];
    const int ports = portCount();
    for (uint8_t i = 0; i < ports; ++i) setCheck(screen.item(i + 1), row[i] == 1);
    char id[8];
    // Rows count from 0 but the screen counts from 1, so row 0 reads "[ 1]".
    std::snprintf(id, sizeof id, "[%2d]", currentVlan + 1);
    screen.item(VlanIdItem).value.text = id;
}

void VlanSettings::showRow(Screen& screen) {
    putRow(screen);
    const int ports = portCount();
    for (int i = 0; i < ports; ++i) engine_.drawValue(screen.item(i + 1));
    engine_.drawValue(screen.item(VlanIdItem));
}

// A null direction means the cell was toggled; otherwise the cursor is moving.
void VlanSettings::vlanCellCallback(Screen& screen, const char* direction) {
    if (!direction) {
        vlanCellToggled(screen);
        return;
    }
    // One row down, or from the last row to PREVIOUS; one row up, or from
    // the first row to EXIT.
    const int current = screen.currentItem;
    const int count = screen.itemCount;
    // With 29 items PREVIOUS is item 25: down from 16 goes to 24, but from 17 the sum is 25, no
    // longer below the button, so the cursor lands on PREVIOUS.
    const int previousButton = count - 4, exitButton = count - 1;
    if (isForward(direction))
        prepareVerticalMove(screen, current + CellsPerRow < previousButton ? current + CellsPerRow : previousButton,
                            true);
    else
        prepareVerticalMove(
            screen, current - CellsPerRow > VlanMappingItem::VlanId ? current - CellsPerRow : exitButton, false);
}

void VlanSettings::vlanCellToggled(Screen& screen) {
    if (trunks_.trunkActive == 0) return;
    const int ports = portCount();
    const int current = screen.currentItem;
    if (current < 1 || current > ports) return;

    // The state the user gave the cell; marking every trunk port below must
    // not undo a trunk port's own removal.
    const bool member = screen.item(current).optionIndex == 1;

    // A VLAN being started (or left without any other member) gets every
    // trunk port of the switch.
    bool otherMember = false;
    for (int item = 1; item <= ports; ++item)
        if (item != current && screen.item(item).optionIndex == 1) otherMember = true;
    if (!otherMember) {
        for (int p = 0; p < ports; ++p) {
            if (!trunks_.member(p)) continue;
            setCheck(screen.item(p + 1), true);
            engine_.drawValue(screen.item(p + 1));
        }
    }

    // The toggled port's trunk group follows it in or out.
    const int p = current - 1;
    if (!trunks_.member(p)) return;
    // Groups are four neighbouring ports: port 6 gives first = 4, so ports 4 to 7 are looked at,
    // and those not in a trunk are passed over.
    const int first = p - p % 4;
    for (int m = 0; m < 4; ++m) {
        if (!trunks_.member(first + m)) continue;
        setCheck(screen.item(first + m + 1), member);
        engine_.drawValue(screen.item(first + m + 1));
    }
    // The loop has just redrawn the toggled cell like its neighbours, so it is drawn again in the
    // highlight colors because the cursor is still on it.
    engine_.setHighlightColors();
    engine_.drawValue(screen.item(current));
}

void VlanSettings::previousVlan(Screen& screen, const char* /*direction*/) {
    if (currentVlan == 0) return;
    saveCells(screen);
    --currentVlan;
    showRow(screen);
}

void VlanSettings::nextVlan(Screen& screen, const char* /*direction*/) {
    // Only the table's limits stop the move, not lastVlan, so the user can step onto an empty row
    // and start a new VLAN there.
    if (currentVlan + 1 >= maxVlans || currentVlan + 1 >= static_cast<int>(VlanTable.size())) return;
    saveCells(screen);
    ++currentVlan;
    showRow(screen);
}

}  // namespace morvale
