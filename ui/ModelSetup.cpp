#include "ui/ModelSetup.h"

namespace morvale {

namespace {

constexpr unsigned VersionByte = 0x5D;

struct ModelLimits {
    const char* vlanIdLabel;
    uint8_t maxVlans;
    const char* portMaximum;
    int16_t trunkItems;
    int16_t vlanItems;
    int16_t portItems[2];  // Full Duplex sense 0 / sense 1
};

constexpr ModelLimits Limits[4] = {
    {"VLAN ID (1- 8) : ", 8, "8", 4, 13, {23, 20}},
    {"VLAN ID (1- 8) : ", 8, "16", 6, 21, {25, 22}},
    {"VLAN ID (1-16) : ", 16, "24", 8, 29, {25, 22}},
    {"VLAN ID (1-16) : ", 16, "32", 10, 37, {25, 22}},
};

constexpr const char* HardwareVersions[8] = {"A1.0", "A2.0", "A3.0", "A4.0", "B1.0", "B2.0", "B3.0", "B4.0"};

struct Button {
    int fromEnd;  // item index = itemCount - fromEnd
    int col;
    const char* text;
    ItemType type;
    ItemCallback callback;
};

// Writes the buttons over the items at the new end of a shortened list.
void placeButtons(Screen& screen, const std::vector<Button>& buttons, bool clearLabelText) {
    for (const Button& b : buttons) {
        ScreenItem& item = screen.items[size_t(screen.itemCount - b.fromEnd)];
        item.label.row = NotDrawn;
        item.label.col = NotDrawn;
        if (clearLabelText) {
            item.label.text.clear();
            item.flags &= static_cast<uint16_t>(~SkipFlag);
        }
        item.submenu = nullptr;
        item.value = TextCell{24, static_cast<int8_t>(b.col), b.text};
        item.type = b.type;
        item.options = nullptr;
        item.params = nullptr;
        item.optionIndex = 0;
        item.callback = b.callback;
    }
}

}  // namespace

void setupForModel(ScreenEngine& engine, uint8_t& maxVlans) {
    ScreenCatalogue& c = engine.catalogue();
    SwitchLink& link = engine.link();
    ModelInfo& model = engine.model();

    model.lastChip = static_cast<uint8_t>(link.lastChip() & 3);
    model.fullDuplexSense = link.port.readAuxStatus() ? 1 : 0;
    const ModelLimits& limits = Limits[model.lastChip];

    c.vlanMapping.items[0].label.text = limits.vlanIdLabel;
    maxVlans = limits.maxVlans;
    c.portNumber.maximum = limits.portMaximum;

    // The buttons' callbacks as bound on the built records, taken before
    // the shorter lists write over those items.
    const ItemCallback vlanPrevious = c.vlanMapping.items[33].callback;
    const ItemCallback vlanNext = c.vlanMapping.items[34].callback;
    const ItemCallback vlanApply = c.vlanMapping.items[35].callback;
    const ItemCallback trunkApply = c.trunkPorts.items[8].callback;
    const ItemCallback portPrevious = c.portConfig.items[21].callback;
    const ItemCallback portNext = c.portConfig.items[22].callback;
    const ItemCallback portApply = c.portConfig.items[23].callback;

    c.trunkPorts.itemCount = limits.trunkItems;
    c.vlanMapping.itemCount = limits.vlanItems;
    c.portConfig.itemCount = limits.portItems[model.fullDuplexSense];
    model.savedPortItemCount = c.portConfig.itemCount;

    placeButtons(c.vlanMapping,
                 {{4, 30, "PREVIOUS", ItemType::PrevPage, vlanPrevious},
                  {3, 40, "NEXT", ItemType::NextPage, vlanNext},
                  {2, 50, "APPLY", ItemType::Action, vlanApply},
                  {1, 60, "EXIT", ItemType::Exit, nullptr}},
                 false);
    placeButtons(c.trunkPorts,
                 {{2, 50, "APPLY", ItemType::Action, trunkApply}, {1, 60, "EXIT", ItemType::Exit, nullptr}}, false);
    std::vector<Button> portButtons;
    if (model.lastChip > 0) {
        portButtons.push_back({4, 30, "PREPAGE", ItemType::PrevPage, portPrevious});
        portButtons.push_back({3, 40, "NEXTPAGE", ItemType::NextPage, portNext});
    }
    portButtons.push_back({2, 50, "APPLY", ItemType::Action, portApply});
    portButtons.push_back({1, 60, "EXIT", ItemType::Exit, nullptr});
    placeButtons(c.portConfig, portButtons, true);

    // Hardware version from chip 0's EEPROM itself, not from the image.
    link.port.selectBus(0);
    const uint8_t version = link.bus.eepromReadByte(VersionByte);
    c.systemConfig.items[SystemConfigItem::HardwareVersion].label.text = HardwareVersions[version & 7];

    if (engine.refreshSettings) engine.refreshSettings();
}

}  // namespace morvale
