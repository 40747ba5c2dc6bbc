#include "sim/SimState.h"

namespace morvale {

SimState factoryFreshSwitch(int, bool, bool, uint16_t) { return SimState{}; }
std::optional<SimState> parseStateFile(const std::string&, std::string& error) {
    error = "line 1: not implemented";
    return std::nullopt;
}
std::string formatStateFile(const SimState&) { return {}; }
std::optional<SimState> loadStateFile(const std::string& path, std::string& error) {
    error = path + ":1: not implemented";
    return std::nullopt;
}
bool saveStateFile(const std::string&, const SimState&, std::string& error) {
    error = "not implemented";
    return false;
}
std::string describeSwitch(const SimState&) { return {}; }

}  // namespace morvale
