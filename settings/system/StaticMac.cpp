#include "settings/system/StaticMacSettings.h"

namespace morvale {

void StaticMacSettings::fillStaticMacScreen() {}

void StaticMacSettings::staticMacFieldMove(Screen& screen, const char* direction) {
    (void)screen;
    (void)direction;
}

CompactResult StaticMacSettings::compactStaticMacEntries(Screen& screen) {
    (void)screen;
    return {};
}

void StaticMacSettings::applyStaticMac(Screen& screen, const char* direction) {
    (void)screen;
    (void)direction;
}

}  // namespace morvale
