#pragma once
#include "access/EepromWriter.h"
#include "access/SwitchLink.h"
#include "ui/ScreenEngine.h"
#include "ui/SettingsScreen.h"

namespace morvale {

namespace SystemConfigItem {
constexpr int AgingControl = 0, AgingTime = 1, Apply = 2, Exit = 3, HardwareVersion = 7;
}

// The System Configuration screen: the aging settings, and the software and
// hardware versions.
class SystemSettings final : public SettingsScreen {
public:
    SystemSettings(ScreenEngine& engine, SwitchLink& link, EepromWriter& writer);

    Screen& screen() override { return screen_; }
    const char* menuEntry() const override { return "System Configuration"; }
    // The hardware version, read from chip 0's EEPROM itself, not from the image.
    void fitModel(const ModelInfo& model) override;
    void fill() override;

    void agingChoiceChanged(Screen& screen, const char* direction);
    void applySystemConfig(Screen& screen, const char* direction);

    const OptionList agingOptions{"<Disable>", "<Enable >"};
    const FieldParams agingMinutes{"1", "5", "1"};  // width 1

private:
    ScreenEngine& engine_;
    SwitchLink& link_;
    EepromWriter& writer_;
    Screen screen_;
};

}  // namespace morvale
