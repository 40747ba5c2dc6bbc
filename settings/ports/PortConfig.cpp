#include "settings/ports/PortSettings.h"

namespace morvale {

void PortSettings::fillPortConfig() {}
void PortSettings::portPageTurn(Screen&, const char*) {}
void PortSettings::portRowHeaderChanged(Screen&, const char*) {}
void PortSettings::portCellChanged(Screen&, const char*) {}
void PortSettings::savePortPage(Screen&) {}
void PortSettings::showPortPage(Screen&) {}
uint8_t PortSettings::hasStaticMac(int) { return 0; }
void PortSettings::applyPortConfig(Screen&, const char*) {}
void PortSettings::resetPages() {
    portPage = 0;
    PortFlags = {};
}

}  // namespace morvale
