/*
 * Carries the aging choice and time from the screen into chip 0's bank and on to the switch.
 * Changing the choice only updates the cursor skip on the item after it. The bank stays untouched
 * until apply, which edits it before handing both byte ranges to the writer.
 */
#include "settings/system/SystemSettings.h"

#include "access/SwitchLayout.h"
#include "ui/FieldText.h"

namespace morvale {

namespace {
// Switch-wide; the first difference read back ends the comparison.
constexpr ApplyRange AgingBytes[] = {
    {layout::AgingControl, ApplySource::SwitchWide, ReadBack::StopSwitch},
    {layout::AgingTime, ApplySource::SwitchWide, ReadBack::StopSwitch},
};
}  // namespace

void SystemSettings::agingChoiceChanged(Screen& screen, const char* /*direction*/) {
    const int next = screen.currentItem + 1;
    // With the choice as last item, there is no following item to flag.
    if (next >= static_cast<int>(screen.items.size())) return;
    uint16_t& flags = screen.item(next).flags;
    if (screen.current().optionIndex == 0)
        flags |= SkipFlag;
    else
        flags &= static_cast<uint16_t>(~SkipFlag);
}

void SystemSettings::applySystemConfig(Screen& screen, const char* /*direction*/) {
    Bank& bank = engine_.link().bank(0);
    const bool enabled = screen.item(SystemConfigItem::AgingControl).optionIndex == 1;
    layout::setAgingEnabled(bank, enabled);
    // When disabled, the bank's time byte keeps its earlier value, yet its range is still applied.
    if (enabled) {
        ScreenItem& agingTime = screen.item(SystemConfigItem::AgingTime);
        const uint8_t minutes = static_cast<uint8_t>(fieldNumber(agingTime.value.text));
        if (minutes == 0) {
            // A blank field means the longest time.
            bank[layout::AgingTime.offset] = layout::LongestAgingTime;
            agingTime.value.text = "[5 ]";
            engine_.setNormalColors();
            engine_.drawValue(agingTime);
        } else {
            // Inverse of the division in refreshSettings; the product must fit eight bits or the
            // cast drops its high part.
            bank[layout::AgingTime.offset] = static_cast<uint8_t>(minutes * layout::AgingCodePerMinute);
        }
    }

    const ApplyOutcome outcome = writer_.apply(AgingBytes);
    // This screen shows its progress message only once the work is done.
    engine_.showStatus(screen, "Applying ......   ");
    engine_.showApplyOutcome(screen, outcome, 1);
    engine_.clearStatus(screen);
}

}  // namespace morvale
