/*
 * Builds the menu record, with the settings screens on successive rows from row 5, and links each
 * entry to its screen by pointer, so those screens and help must outlive the menu.
 */
#include "ui/MainMenu.h"

#include "ui/ScreenBuild.h"

namespace morvale {

MainMenu::MainMenu(const std::vector<SettingsScreen*>& screens, Screen& help) {
    std::vector<ScreenItem> items;
    int row = 5;
    for (SettingsScreen* owner : screens) {
        items.push_back(build::button(row++, 25, owner->menuEntry(), ItemType::Submenu));
        items.back().submenu = &owner->screen();
    }
    items.push_back(build::button(24, 50, "HELP", ItemType::Submenu));
    items.back().submenu = &help;
    items.push_back(build::button(24, 60, "EXIT", ItemType::Exit));
    screen = build::screen("Main Menu", std::move(items));
}

}  // namespace morvale
