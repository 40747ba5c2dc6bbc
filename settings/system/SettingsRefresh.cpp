#include <cstdio>

#include "settings/system/SystemSettings.h"

namespace morvale {

namespace {
constexpr unsigned MacMarker = 0x5F;   // static MAC end marker: 0x5F + 8 x entries
constexpr unsigned MacTable = 0x60;    // first entry; its byte 0 is the port index
constexpr unsigned MacEntrySize = 8;
constexpr uint8_t MaxPortByte = 0x20;
constexpr unsigned AgingControlByte = 0x00;
constexpr uint8_t AgingEnabledBit = 0x10;
constexpr unsigned AgingTimeByte = 0x02;
constexpr unsigned AgingCodePerMinute = 51;
}  // namespace

void SystemSettings::refreshSettings() {
    SwitchLink& link = engine_.link();

    // A static MAC table that cannot be right in chip 0's EEPROM means the
    // switch data are not to be trusted: leave every screen as it is.
    link.port.selectBus(0);
    const uint8_t length = static_cast<uint8_t>(link.bus.eepromReadByte(MacMarker) - MacMarker);
    if (length % MacEntrySize != 0) return;
    for (unsigned i = 0; i < length / MacEntrySize; ++i) {
        if (link.bus.eepromReadByte((MacTable + MacEntrySize * i) & 0xFF) > MaxPortByte) return;
    }

    const Bank& bank = link.bank(0);
    Screen& screen = engine_.catalogue().systemConfig;
    ScreenItem& aging = screen.items[SystemConfigItem::AgingControl];
    ScreenItem& agingTime = screen.items[SystemConfigItem::AgingTime];

    // The choice follows the switch both ways, and Aging Time is passed over
    // by the cursor exactly while the choice shows "<Disable>".
    const bool enabled = (bank[AgingControlByte] & AgingEnabledBit) != 0;
    aging.optionIndex = enabled ? 1 : 0;
    const OptionList& options = engine_.catalogue().aging;
    if (aging.optionIndex < options.size())
        aging.value.text = options[aging.optionIndex];
    else
        aging.value.text = enabled ? "<Enable >" : "<Disable>";
    if (enabled)
        agingTime.flags &= static_cast<uint16_t>(~SkipFlag);
    else
        agingTime.flags |= SkipFlag;

    char text[8];
    std::snprintf(text, sizeof text, "[%d ]", static_cast<int>(bank[AgingTimeByte] / AgingCodePerMinute));
    agingTime.value.text = text;

    ports_.fillPortConfig();
    trunks_.fillTrunkScreen();
    vlanStore_.loadVlanTable();
    staticMac_.fillStaticMacScreen();
}

}  // namespace morvale
