#include "settings/system/SystemSettings.h"

#include "platform/Termination.h"

namespace morvale {

namespace {
constexpr unsigned AgingControlByte = 0x00;
constexpr uint8_t AgingEnabledBit = 0x10;
constexpr unsigned AgingTimeByte = 0x02;
constexpr uint8_t AgingCodePerMinute = 51;
constexpr uint8_t AgingTimeDefault = 0xFF;  // five minutes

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

    if (enabled)
        bank[AgingControlByte] |= AgingEnabledBit;
    else
        bank[AgingControlByte] &= static_cast<uint8_t>(~AgingEnabledBit);

    if (enabled) {
        ScreenItem& agingTime = screen.items[SystemConfigItem::AgingTime];
        const uint8_t minutes = static_cast<uint8_t>(readDecimal(agingTime.value.text, 1));
        if (minutes == 0) {
            // A blank field means the longest time.
            bank[AgingTimeByte] = AgingTimeDefault;
            agingTime.value.text = "[5 ]";
            engine_.setNormalColors();
            engine_.drawValue(agingTime);
        } else {
            bank[AgingTimeByte] = static_cast<uint8_t>(minutes * AgingCodePerMinute);
        }
    }

    const bool failed = TerminationSignals::runUninterrupted([&] {
        // Switch-wide bytes: bank 0's values go to every chip, and each
        // chip's bank keeps the copy of what its chip now holds.
        for (int c = 0; c <= lastChip; ++c) {
            link.bank(c)[AgingControlByte] = bank[AgingControlByte];
            link.bank(c)[AgingTimeByte] = bank[AgingTimeByte];
            link.port.selectBus(static_cast<uint8_t>(c));
            link.bus.eepromWriteByte(AgingControlByte, bank[AgingControlByte]);
            link.bus.eepromWriteByte(AgingTimeByte, bank[AgingTimeByte]);
        }

        bool failed = writeBack_.updateChecksums() == 0;
        // Read back; the first difference ends the comparison.
        for (int c = 0; c <= lastChip; ++c) {
            link.port.selectBus(static_cast<uint8_t>(c));
            if (link.bus.eepromReadByte(AgingControlByte) != bank[AgingControlByte] ||
                link.bus.eepromReadByte(AgingTimeByte) != bank[AgingTimeByte]) {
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
