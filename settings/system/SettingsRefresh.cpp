#include <cstdio>

#include "access/SwitchLayout.h"
#include "settings/system/SystemSettings.h"

namespace morvale {

void SystemSettings::refreshSettings() {
    SwitchLink& link = engine_.link();

    // A static MAC table that cannot be right in chip 0's EEPROM means the
    // switch data are not to be trusted: leave every screen as it is.
    link.port.selectBus(0);
    const uint8_t length = layout::staticMacTableLength(link.bus.eepromReadByte(layout::StaticMacEnd));
    if (length % layout::StaticMacEntryBytes != 0) return;
    for (int e = 0; e < length / layout::StaticMacEntryBytes; ++e) {
        if (link.bus.eepromReadByte(layout::staticMacPort(e)) > layout::LargestPortByte) return;
    }

    const Bank& bank = link.bank(0);
    Screen& screen = engine_.catalogue().systemConfig;
    ScreenItem& aging = screen.item(SystemConfigItem::AgingControl);
    ScreenItem& agingTime = screen.item(SystemConfigItem::AgingTime);

    // The choice follows the switch both ways, and Aging Time is passed over
    // by the cursor exactly while the choice shows "<Disable>".
    const bool enabled = layout::agingEnabled(bank);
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
    std::snprintf(text, sizeof text, "[%d ]", bank[layout::AgingTime.offset] / layout::AgingCodePerMinute);
    agingTime.value.text = text;

    ports_.fillPortConfig();
    trunks_.fillTrunkScreen();
    vlans_.loadVlanTable();
    staticMac_.fillStaticMacScreen();
}

}  // namespace morvale
