#include "ui/ModelSetup.h"

#include "access/SwitchLayout.h"

namespace morvale {

namespace {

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

// A button of the built record moved to `fromEnd` items before the end of
// the shortened list, over the item there: it takes the button's value cell,
// type and callback, and shows no label. On Port Configuration the item also
// loses its label text and its SkipFlag.
struct Button {
    int builtItem;
    int fromEnd;
};

void moveButtons(Screen& screen, const std::vector<Button>& buttons, bool clearLabelText) {
    for (const Button& b : buttons) {
        const ScreenItem built = screen.item(b.builtItem);
        ScreenItem& item = screen.item(screen.itemCount - b.fromEnd);
        item.label.row = NotDrawn;
        item.label.col = NotDrawn;
        if (clearLabelText) {
            item.label.text.clear();
            item.flags &= static_cast<uint16_t>(~SkipFlag);
        }
        item.submenu = nullptr;
        item.value = built.value;
        item.type = built.type;
        item.options = nullptr;
        item.params = nullptr;
        item.optionIndex = 0;
        item.callback = built.callback;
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

    c.vlanMapping.item(VlanMappingItem::VlanId).label.text = limits.vlanIdLabel;
    maxVlans = limits.maxVlans;
    c.portNumber.maximum = limits.portMaximum;

    c.trunkPorts.itemCount = limits.trunkItems;
    c.vlanMapping.itemCount = limits.vlanItems;
    c.portConfig.itemCount = limits.portItems[model.fullDuplexSense];
    model.savedPortItemCount = c.portConfig.itemCount;

    // Every button lands before the built items that are still to move, so
    // none is overwritten before it is moved.
    moveButtons(c.vlanMapping,
                {{VlanMappingItem::Previous, 4},
                 {VlanMappingItem::Next, 3},
                 {VlanMappingItem::Apply, 2},
                 {VlanMappingItem::Exit, 1}},
                false);
    moveButtons(c.trunkPorts, {{TrunkItem::Apply, 2}, {TrunkItem::Exit, 1}}, false);
    std::vector<Button> portButtons;
    if (model.lastChip > 0) {
        portButtons.push_back({PortConfigItem::PreviousPage, 4});
        portButtons.push_back({PortConfigItem::NextPage, 3});
    }
    portButtons.push_back({PortConfigItem::Apply, 2});
    portButtons.push_back({PortConfigItem::Exit, 1});
    moveButtons(c.portConfig, portButtons, true);

    // Hardware version from chip 0's EEPROM itself, not from the image.
    link.port.selectBus(0);
    const uint8_t version = link.bus.eepromReadByte(layout::Version);
    c.systemConfig.item(SystemConfigItem::HardwareVersion).label.text = layout::hardwareVersionName(version);

    if (engine.refreshSettings) engine.refreshSettings();
}

}  // namespace morvale
