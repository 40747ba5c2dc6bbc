#pragma once
#include <array>
#include <cstdint>

#include "access/EepromWriter.h"
#include "settings/TrunkFlags.h"
#include "ui/ScreenEngine.h"

namespace morvale {

struct StaticMacEntry {
    uint16_t port = 0;  // port number as typed, 1-based
    std::array<uint8_t, 6> mac{};
};

struct CompactResult {
    uint8_t invalid = 0;
    uint8_t count = 0;
};

// The Static MAC Address screen: up to 20 MAC addresses bound to ports.
class StaticMacSettings {
public:
    StaticMacSettings(ScreenEngine& engine, EepromWriter& writer, const TrunkFlags& trunks)
        : engine_(engine), writer_(writer), trunks_(trunks) {}

    std::array<StaticMacEntry, 20> StaticMacTable{};

    void fillStaticMacScreen();
    void staticMacFieldMove(Screen& screen, const char* direction);
    CompactResult compactStaticMacEntries(Screen& screen);
    void applyStaticMac(Screen& screen, const char* direction);

private:
    ScreenEngine& engine_;
    EepromWriter& writer_;
    const TrunkFlags& trunks_;
};

}  // namespace morvale
