#pragma once
#include <array>
#include <cstdint>

#include "access/EepromWriter.h"
#include "access/SwitchLink.h"
#include "ui/ScreenEngine.h"
#include "ui/SettingsScreen.h"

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

// The items of the record as built. Three rows, each a header followed by
// its port cells: eight for Flow Control and Security, two for Full Duplex;
// then the four buttons. The model set-up moves the buttons to the end of
// the list the unit shows, and the page turns move them again.
namespace PortConfigItem {
constexpr int FlowHeader = 0, SecurityHeader = 9, DuplexHeader = 18;
constexpr int FirstHeading = 1;  // the Flow Control cells carry the column headings as labels
constexpr int Caption = 10;      // the first Security cell carries the page caption as its label
constexpr int PreviousPage = 21, NextPage = 22, Apply = 23, Exit = 24;
}  // namespace PortConfigItem

// The Port Configuration screen: flow control, security and full duplex per
// port, one chip per page.
class PortSettings final : public SettingsScreen {
public:
    PortSettings(ScreenEngine& engine, SwitchLink& link, EepromWriter& writer);

    Screen& screen() override { return screen_; }
    const char* menuEntry() const override { return "Port Configuration"; }
    // The rows the unit has (no Full Duplex row where the sense says so),
    // and the page buttons only for more than one chip.
    void fitModel(const ModelInfo& model) override;
    void fill() override { fillPortConfig(); }
    // From the first button back to the header of the last row shown.
    int rowStart(int landed) const override;
    // The item count the model set-up left (the Full Duplex row's page).
    int16_t fittedItemCount() const { return savedItemCount_; }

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
    SwitchLink& link_;
    EepromWriter& writer_;
    const OptionList checkCell_{CheckOff, CheckOn};
    Screen screen_;
    ModelInfo model_;
    int16_t savedItemCount_ = 25;  // the item count after the model set-up
    // The Full Duplex row while it is out of the items (pages other than 0).
    std::array<ScreenItem, 3> duplexRow_{};
    bool duplexRowStashed_ = false;
};

}  // namespace morvale
