// Any state file text: rejected with a line error or parsed, and a parsed
// state formats back into text that parses to the same state.
#include <string>

#include "sim/SimState.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    std::string error;
    auto state = morvale::parseStateFile(text, error);
    if (!state) return 0;
    std::string again = morvale::formatStateFile(*state);
    auto reparsed = morvale::parseStateFile(again, error);
    if (!reparsed || !(*reparsed == *state)) __builtin_trap();
    return 0;
}
