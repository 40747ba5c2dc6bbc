/*
 * Shows the switch's aging setting and hardware version on one screen and writes the edited aging
 * setting back. The fill takes its values from chip 0's bank, while APPLY encodes the fields into
 * the shared ConfigImage for the chips and then has the writer apply the two aging ranges. The
 * on/off choice also governs whether the cursor can stop on the time field, and both the fill and
 * the choice's callback set that flag.
 */
#include "settings/system/SystemSettings.h"

#include <cstdio>
#include <optional>

#include "access/SwitchLayout.h"
#include "settings/SettingRules.h"
#include "ui/FieldText.h"
#include "ui/ScreenBuild.h"

namespace morvale {

namespace {
// Switch-wide; the first difference read back ends the comparison.
constexpr ApplyRange AgingBytes[] = {
    {layout::AgingControl, ApplySource::SwitchWide, ReadBack::StopSwitch},
    {layout::AgingTime, ApplySource::SwitchWide, ReadBack::StopSwitch},
};
constexpr int LongestAging = layout::LongestAgingTime / layout::AgingCodePerMinute;  // minutes
}  // namespace

// The order of the pushes matters: agingChoiceChanged takes the item right after the choice to be
// Aging Time, so nothing may be put between the two.
SystemSettings::SystemSettings(ScreenEngine& engine, SwitchLink& link, EepromWriter& writer)
    : engine_(engine), link_(link), writer_(writer) {
    using namespace build;
    std::vector<ScreenItem> items;
    items.push_back(
        choice(cell(7, 15, "Aging Control :"), 7, 50, agingOptions, bound(this, &SystemSettings::agingChoiceChanged)));
    items.push_back(
        field(cell(8, 15, "Aging Time (1 - 5 min) :"), 8, 50, "[5 ]", ItemType::DecimalField, agingMinutes));
    items.push_back(button(24, 50, "APPLY", ItemType::Action, bound(this, &SystemSettings::applySystemConfig)));
    items.push_back(button(24, 60, "EXIT", ItemType::Exit));
    items.push_back(text(5, 15, "Software Version :  "));
    items.push_back(text(5, 50, "1.01"));
    items.push_back(text(6, 15, "Hardware Version :  "));
    items.push_back(text(6, 50, "A0.0"));
    screen_ = build::screen("System Configuration Menu", std::move(items));
}

// The version byte is read from the EEPROM itself, not from the bank the fill uses, so bus 0 has
// to be selected before the read.
void SystemSettings::fitModel(const ModelInfo& /*model*/) {
    link_.port.selectBus(0);
    const uint8_t version = link_.bus.eepromReadByte(layout::Version);
    screen_.item(SystemConfigItem::HardwareVersion).label.text = layout::hardwareVersionName(version);
}

void SystemSettings::fill() {
    const Bank& bank = link_.bank(0);
    ScreenItem& agingItem = screen_.item(SystemConfigItem::AgingControl);
    ScreenItem& agingTimeItem = screen_.item(SystemConfigItem::AgingTime);

    // The choice follows the switch both ways, and Aging Time is passed over
    // by the cursor exactly while the choice shows "<Disable>".
    const bool enabled = layout::agingEnabled(bank);
    agingItem.optionIndex = enabled ? 1 : 0;
    // The literals stand in when the option list is too short for the index, so the field still
    // shows a state.
    if (agingItem.optionIndex < agingOptions.size())
        agingItem.value.text = agingOptions[agingItem.optionIndex];
    else
        agingItem.value.text = enabled ? "<Enable >" : "<Disable>";
    if (enabled)
        agingTimeItem.flags &= static_cast<uint16_t>(~SkipFlag);
    else
        agingTimeItem.flags |= SkipFlag;

    char text[8];
    // The division drops any part of a minute, so a code smaller than AgingCodePerMinute shows as
    // "[0 ]".
    std::snprintf(text, sizeof text, "[%d ]", bank[layout::AgingTime.offset] / layout::AgingCodePerMinute);
    agingTimeItem.value.text = text;
}

// Option 0 is the disabled state. Only the skip flag changes here; the time's text stays, so it is
// back in use once aging is enabled again.
void SystemSettings::agingChoiceChanged(Screen& screen, const char* /*direction*/) {
    const int next = screen.currentItem + 1;
    if (next >= static_cast<int>(screen.items.size())) return;
    uint16_t& flags = screen.item(next).flags;
    if (screen.current().optionIndex == 0)
        flags |= SkipFlag;
    else
        flags &= static_cast<uint16_t>(~SkipFlag);
}

void SystemSettings::applySystemConfig(Screen& screen, const char* /*direction*/) {
    // Aging Time counts only with aging enabled; the time stored stays otherwise.
    const bool enabled = screen.item(SystemConfigItem::AgingControl).optionIndex == 1;
    // Stays empty with aging disabled, which is how encodeAging can tell "no new time" from a
    // number.
    std::optional<int> minutes;
    if (enabled) {
        ScreenItem& agingTime = screen.item(SystemConfigItem::AgingTime);
        minutes = static_cast<uint8_t>(fieldNumber(agingTime.value.text));
        if (*minutes == 0) {
            // A blank field means the longest time.
            minutes = LongestAging;
            // This text is fixed while the minutes come from LongestAging, so a change to the
            // limit has to be made in both places.
            agingTime.value.text = "[5 ]";
            engine_.setNormalColors();
            engine_.drawValue(agingTime);
        }
    }
    // Must come before the apply call, which is handed only the byte ranges and no values.
    encodeAging(link_.images.ConfigImage, link_.lastChip() + 1, enabled, minutes);

    const ApplyOutcome outcome = writer_.apply(AgingBytes);
    // This screen shows its progress message only once the work is done.
    engine_.showStatus(screen, "Applying ......   ");
    engine_.showApplyOutcome(screen, outcome, 1);
    engine_.clearStatus(screen);
}

}  // namespace morvale
