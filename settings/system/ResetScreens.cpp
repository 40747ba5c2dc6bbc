/*
 * Builds the two confirmation screens, in which "No" leaves and "Yes" calls the matching method of
 * Resets.
 */
#include "settings/system/ResetScreens.h"

#include "ui/ScreenBuild.h"

namespace morvale {

FactoryResetScreen::FactoryResetScreen(Resets& resets) {
    using namespace build;
    std::vector<ScreenItem> items;
    items.push_back(button(11, 65, "No", ItemType::Exit));
    // The question is the label of the "No" button, not an item of its own, so the two buttons
    // remain items 0 and 1.
    items.back().label = cell(11, 10, "Are you sure you want to proceed with factory reset?");
    items.push_back(button(11, 70, "Yes", ItemType::Action, bound(&resets, &Resets::factoryReset)));
    items.push_back(text(10, 10, "WARNING! The EEPROM will be reset to default value."));
    screen_ = build::screen("Factory Reset", std::move(items));
}

SystemResetScreen::SystemResetScreen(Resets& resets) {
    using namespace build;
    std::vector<ScreenItem> items;
    items.push_back(button(11, 58, "No", ItemType::Exit));
    items.back().label = cell(11, 18, "Are you sure you want to system reset?");
    // The binding holds a pointer, so `resets` must outlive the screen.
    items.push_back(button(11, 63, "Yes", ItemType::Action, bound(&resets, &Resets::systemReset)));
    screen_ = build::screen("System Reset", std::move(items));
}

}  // namespace morvale
