#pragma once
#include "settings/system/Resets.h"
#include "ui/SettingsScreen.h"

namespace morvale {

// The Factory Reset screen: the warning, the question, No and Yes; Yes
// runs Resets::factoryReset. "No" comes first, so the screen opens on it.
class FactoryResetScreen final : public SettingsScreen {
public:
    explicit FactoryResetScreen(Resets& resets);
    Screen& screen() override { return screen_; }
    const char* menuEntry() const override { return "Factory Reset"; }

private:
    Screen screen_;
};

// The System Reset screen: the question, No and Yes; Yes runs Resets::systemReset.
class SystemResetScreen final : public SettingsScreen {
public:
    explicit SystemResetScreen(Resets& resets);
    Screen& screen() override { return screen_; }
    const char* menuEntry() const override { return "System Reset"; }

private:
    Screen screen_;
};

}  // namespace morvale
