#include "settings/system/SystemSettings.h"

#include "access/SwitchLayout.h"
#include "platform/Termination.h"

namespace morvale {

namespace {

// Decimal number from text[from]: leading blanks skipped, digits up to the
// first other character; no digits give 0.
unsigned readDecimal(const std::string& text, size_t from) {
    size_t i = from;
    while (i < text.size() && text[i] == ' ') ++i;
    unsigned value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) value = value * 10 + unsigned(text[i] - '0');
    return value;
}
}  // namespace

void SystemSettings::agingChoiceChanged(Screen& screen, const char* /*direction*/) {
    const int next = screen.currentItem + 1;
    if (next >= static_cast<int>(screen.items.size())) return;
    uint16_t& flags = screen.items[next].flags;
    if (screen.current().optionIndex == 0)
        flags |= SkipFlag;
    else
        flags &= static_cast<uint16_t>(~SkipFlag);
}

void SystemSettings::applySystemConfig(Screen& screen, const char* /*direction*/) {
    SwitchLink& link = engine_.link();
    const int lastChip = link.lastChip();
    Bank& bank = link.bank(0);
    const bool enabled = screen.items[SystemConfigItem::AgingControl].optionIndex == 1;

    layout::setAgingEnabled(bank, enabled);

    if (enabled) {
        ScreenItem& agingTime = screen.items[SystemConfigItem::AgingTime];
        const uint8_t minutes = static_cast<uint8_t>(readDecimal(agingTime.value.text, 1));
        if (minutes == 0) {
            // A blank field means the longest time.
            bank[layout::AgingTime.offset] = layout::LongestAgingTime;
            agingTime.value.text = "[5 ]";
            engine_.setNormalColors();
            engine_.drawValue(agingTime);
        } else {
            bank[layout::AgingTime.offset] = static_cast<uint8_t>(minutes * layout::AgingCodePerMinute);
        }
    }

    const bool failed = TerminationSignals::runUninterrupted([&] {
        // Switch-wide bytes: bank 0's values go to every chip, and each
        // chip's bank keeps the copy of what its chip now holds.
        for (int c = 0; c <= lastChip; ++c) {
            for (EepromAddress a : {layout::AgingControl, layout::AgingTime}) link.bank(c)[a.offset] = bank[a.offset];
            link.port.selectBus(static_cast<uint8_t>(c));
            link.bus.eepromWriteByte(layout::AgingControl, bank[layout::AgingControl.offset]);
            link.bus.eepromWriteByte(layout::AgingTime, bank[layout::AgingTime.offset]);
        }

        bool failed = writeBack_.updateChecksums() == 0;
        // Read back; the first difference ends the comparison.
        for (int c = 0; c <= lastChip; ++c) {
            link.port.selectBus(static_cast<uint8_t>(c));
            if (link.bus.eepromReadByte(layout::AgingControl) != bank[layout::AgingControl.offset] ||
                link.bus.eepromReadByte(layout::AgingTime) != bank[layout::AgingTime.offset]) {
                failed = true;
                break;
            }
        }
        return failed;
    });

    engine_.showStatus(screen, "Applying ......   ");
    engine_.showApplyOutcome(screen, failed, 1);
    engine_.clearStatus(screen);
}

}  // namespace morvale
