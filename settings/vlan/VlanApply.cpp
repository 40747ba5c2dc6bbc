#include "settings/vlan/VlanSettings.h"

namespace morvale {

void VlanSettings::applyVlans(Screen& /*screen*/, const char* /*direction*/) {}

}  // namespace morvale
