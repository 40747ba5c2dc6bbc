#pragma once
#include <array>
#include <cstdint>

#include "access/ImageWriteBack.h"
#include "ui/ScreenEngine.h"

namespace morvale {

// Working copy of one chip's page of the Port Configuration screen.
struct PortPageFlags {
    uint8_t flowHeader = 0;
    std::array<uint8_t, 8> flow{};
    uint8_t securityHeader = 0;
    std::array<uint8_t, 8> security{};
    uint8_t duplexHeader = 0;
    std::array<uint8_t, 8> duplex{};
};

// The Port Configuration screen: flow control, security and full duplex per
// port, one chip per page.
class PortSettings {
public:
    PortSettings(ScreenEngine& engine, ImageWriteBack& writeBack) : engine_(engine), writeBack_(writeBack) {}

    std::array<PortPageFlags, 4> PortFlags{};
    uint8_t portPage = 0;

    void fillPortConfig();
    void portPageTurn(Screen& screen, const char* direction);
    void portRowHeaderChanged(Screen& screen, const char* direction);
    void portCellChanged(Screen& screen, const char* direction);
    void savePortPage(Screen& screen);
    void showPortPage(Screen& screen);
    uint8_t hasStaticMac(int port);
    void applyPortConfig(Screen& screen, const char* direction);

    // Back to page 0 with every flag clear (Factory Reset).
    void resetPages();

private:
    ScreenEngine& engine_;
    ImageWriteBack& writeBack_;
};

}  // namespace morvale
