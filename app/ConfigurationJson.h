#pragma once
#include <string>

#include "access/SwitchConfiguration.h"

namespace morvale {

// A switch's configuration as one JSON object (its schema is in morvale(1)),
// written with nlohmann-json under the names of app/SettingsKeys.h, which
// the settings file's reader uses too; ends with a newline.
std::string configurationJson(const SwitchConfiguration& configuration);

}  // namespace morvale
