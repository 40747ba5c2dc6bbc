#include "settings/system/SystemSettings.h"

namespace morvale {

void SystemSettings::refreshSettings() {}

}  // namespace morvale
