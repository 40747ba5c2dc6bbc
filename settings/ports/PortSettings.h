#pragma once
#include <array>
#include <cstdint>

#include "access/EepromWriter.h"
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
    PortSettings(ScreenEngine& engine, EepromWriter& writer) : engine_(engine), writer_(writer) {}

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
    // Whether the Full Duplex row stands in the screen's items right now.
    static bool duplexRowShown(const Screen& screen);
    // Whether the layout of `portPage` has the Full Duplex row.
    bool duplexRowWanted() const;
    // Puts the items, the item count, the caption and the headings in the
    // layout of `portPage`, without drawing. Returns +3 when the Full Duplex
    // row came in, -3 when it went, 0 when the items stayed.
    int rebuildLayout(Screen& screen);
    void setPageTexts(Screen& screen);
    // Sets the shown headers and cells from PortFlags[portPage].
    void setPageCells(Screen& screen);
    // Grid movement before the engine's one-item step.
    void gridMove(Screen& screen, bool down);
    // Draws one item's value, highlighted when it is the selection; leaves normal colours.
    void drawCell(Screen& screen, int index);

    ScreenEngine& engine_;
    EepromWriter& writer_;
    // The Full Duplex row while it is out of the items (pages other than 0).
    std::array<ScreenItem, 3> duplexRow_{};
    bool duplexRowStashed_ = false;
};

}  // namespace morvale
