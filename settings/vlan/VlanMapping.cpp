#include "settings/vlan/VlanSettings.h"

namespace morvale {

void VlanSettings::vlanCellCallback(Screen& /*screen*/, const char* /*direction*/) {}
void VlanSettings::vlanCellToggled(Screen& /*screen*/) {}
void VlanSettings::previousVlan(Screen& /*screen*/, const char* /*direction*/) {}
void VlanSettings::nextVlan(Screen& /*screen*/, const char* /*direction*/) {}
void VlanSettings::saveCells(Screen& /*screen*/) {}
void VlanSettings::showRow(Screen& /*screen*/) {}

}  // namespace morvale
