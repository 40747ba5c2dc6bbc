#pragma once
#include <vector>

#include "ui/ScreenRecords.h"
#include "ui/SettingsScreen.h"

namespace morvale {

// The Main Menu: an entry for each settings screen, one a row, in the
// program's order, then HELP and EXIT.
class MainMenu {
public:
    MainMenu(const std::vector<SettingsScreen*>& screens, Screen& help);
    MainMenu(const MainMenu&) = delete;
    MainMenu& operator=(const MainMenu&) = delete;

    Screen screen;
};

}  // namespace morvale
