#include "settings/system/SystemSettings.h"

namespace morvale {

void SystemSettings::agingChoiceChanged(Screen& screen, const char* direction) {
    (void)screen;
    (void)direction;
}

void SystemSettings::applySystemConfig(Screen& screen, const char* direction) {
    (void)screen;
    (void)direction;
}

}  // namespace morvale
