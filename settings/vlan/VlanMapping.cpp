#include <cstdio>
#include <string>

#include "settings/vlan/VlanSettings.h"
#include "ui/ModelSetup.h"
#include "ui/ScreenBuild.h"

namespace morvale {

namespace {
constexpr int VlanIdItem = VlanMappingItem::VlanId;
constexpr int CellsPerRow = 8;
}  // namespace

VlanSettings::VlanSettings(ScreenEngine& engine, SwitchLink& link, EepromWriter& writer, VlanStore& store,
                           const TrunkFlags& trunks)
    : engine_(engine), link_(link), writer_(writer), store_(store), trunks_(trunks) {
    using namespace build;
    std::vector<ScreenItem> items;
    ScreenItem id = button(7, 20, "[ 1]", ItemType::Fixed);
    id.label = cell(7, 2, "VLAN ID (1- 8) :    ");
    id.flags = SkipFlag;
    items.push_back(std::move(id));
    const ItemCallback cellCallback = bound(this, &VlanSettings::vlanCellCallback);
    for (int p = 1; p <= 32; ++p) {
        const int r = (p - 1) / 8, c = (p - 1) % 8;
        items.push_back(choice(cell(9 + 3 * r, 2 + 10 * c, "Port " + std::to_string(p)), 10 + 3 * r, 2 + 10 * c,
                               checkCell_, cellCallback));
    }
    items.push_back(button(24, 30, "PREVIOUS", ItemType::PrevPage, bound(this, &VlanSettings::previousVlan)));
    items.push_back(button(24, 40, "NEXT", ItemType::NextPage, bound(this, &VlanSettings::nextVlan)));
    items.push_back(button(24, 50, "APPLY", ItemType::Action, bound(this, &VlanSettings::applyVlans)));
    items.push_back(button(24, 60, "EXIT", ItemType::Exit));
    screen_ = build::screen("VLAN Mapping", std::move(items));
}

void VlanSettings::loadVlanTable() {
    const int ports = portCount();
    for (auto& row : VlanTable) row.fill(0);
    const std::vector<PortMask> vlans = store_.readVlans();
    currentVlan = 0;
    for (size_t n = 0; n < vlans.size(); ++n)
        for (uint8_t s = 0; s < ports; ++s) VlanTable[n][s] = (vlans[n] >> s) & 1u;
    lastVlan = static_cast<uint8_t>(vlans.empty() ? 0 : vlans.size() - 1);
    putRow(screen_);
}

void VlanSettings::fitModel(const ModelInfo& model) {
    const bool sixteen = model.lastChip >= 2;
    screen_.item(VlanMappingItem::VlanId).label.text = sixteen ? "VLAN ID (1-16) : " : "VLAN ID (1- 8) : ";
    maxVlans = sixteen ? 16 : 8;
    shortenList(screen_, 8 * (model.lastChip + 1) + 5,
                {{VlanMappingItem::Previous, 4},
                 {VlanMappingItem::Next, 3},
                 {VlanMappingItem::Apply, 2},
                 {VlanMappingItem::Exit, 1}},
                false);
}

int VlanSettings::rowStart(int landed) const { return screen_.itemCount - landed == 5 ? screen_.itemCount - 12 : -1; }

int VlanSettings::portCount() const { return std::min(link_.ports(), 32); }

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
    std::snprintf(id, sizeof id, "[%2d]", currentVlan + 1);
    screen.item(VlanIdItem).value.text = id;
}

void VlanSettings::showRow(Screen& screen) {
    putRow(screen);
    const int ports = portCount();
    for (int i = 0; i < ports; ++i) engine_.drawValue(screen.item(i + 1));
    engine_.drawValue(screen.item(VlanIdItem));
}

void VlanSettings::vlanCellCallback(Screen& screen, const char* direction) {
    if (!direction) {
        vlanCellToggled(screen);
        return;
    }
    // One row down, or from the last row to PREVIOUS; one row up, or from
    // the first row to EXIT.
    const int current = screen.currentItem;
    const int count = screen.itemCount;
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
    const int first = p - p % 4;
    for (int m = 0; m < 4; ++m) {
        if (!trunks_.member(first + m)) continue;
        setCheck(screen.item(first + m + 1), member);
        engine_.drawValue(screen.item(first + m + 1));
    }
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
    if (currentVlan + 1 >= maxVlans || currentVlan + 1 >= static_cast<int>(VlanTable.size())) return;
    saveCells(screen);
    ++currentVlan;
    showRow(screen);
}

}  // namespace morvale
