#pragma once
#include <cstdint>

#include "access/EepromWriter.h"
#include "access/SwitchLink.h"
#include "settings/SettingRules.h"
#include "settings/TrunkFlags.h"
#include "ui/ScreenEngine.h"
#include "ui/SettingsScreen.h"

namespace morvale {

struct CompactResult {
    uint8_t invalid = 0;
    uint8_t count = 0;
};

// The Static MAC Address screen: up to 20 MAC addresses bound to ports,
// ten rows of two entries, each a port and an address field.
class StaticMacSettings final : public SettingsScreen {
public:
    StaticMacSettings(ScreenEngine& engine, SwitchLink& link, EepromWriter& writer, const TrunkFlags& trunks);

    Screen& screen() override { return screen_; }
    const char* menuEntry() const override { return "Static MAC Address"; }
    // The port numbers' maximum: the unit's port count.
    void fitModel(const ModelInfo& model) override;
    // A static MAC table that cannot be right in chip 0's EEPROM (read from
    // the EEPROM itself) means the switch's data are not to be trusted.
    bool dataSound() override;
    void fill() override { fillStaticMacScreen(); }
    // From APPLY back to the left port field of the last row.
    int rowStart(int landed) const override;

    // The entries as the rows were last read; slots past the count keep
    // what they held before, and APPLY writes them too.
    StaticMacSlots StaticMacTable{};
    FieldParams portNumber{"1", "32", "2"};  // maximum set per model
    const FieldParams macAddress{"0", "255", "17"};

    void fillStaticMacScreen();
    void staticMacFieldMove(Screen& screen, const char* direction);
    CompactResult compactStaticMacEntries(Screen& screen);
    void applyStaticMac(Screen& screen, const char* direction);

private:
    ScreenEngine& engine_;
    SwitchLink& link_;
    EepromWriter& writer_;
    const TrunkFlags& trunks_;
    Screen screen_;
};

}  // namespace morvale
