/*
 * Lets the user edit flow control, security and full duplex per port, one chip a page, and writes
 * the result to the switch on APPLY. Flags travel from the chip banks into PortFlags, from there
 * into the check cells of the shown page, back into PortFlags, and at APPLY through the
 * configuration image to the writer. The cells hold only the page numbered by portPage, so they
 * must be saved before that number changes. The Full Duplex row exists on page 0 alone, which
 * shifts the buttons' item indices between pages; the layout therefore has to be rebuilt before
 * cells are set or drawn.
 */
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "access/SwitchLayout.h"
#include "settings/SettingRules.h"
#include "settings/ports/PortSettings.h"
#include "ui/ModelSetup.h"
#include "ui/ScreenBuild.h"

namespace morvale {

namespace {

// The three rows of the Port Configuration record, each a header followed
// by its port cells, then the buttons.
using PortConfigItem::DuplexHeader;
using PortConfigItem::FlowHeader;
using PortConfigItem::SecurityHeader;
// Cells per row, headers not counted. Row r occupies items RowStart[r] to RowStart[r] +
// RowCells[r], and the row numbers are those rowFlags and headerFlag take.
constexpr int RowCells[3] = {8, 8, 2};
constexpr int RowStart[3] = {FlowHeader, SecurityHeader, DuplexHeader};
constexpr int DuplexItems = 3;  // header and two cells
constexpr int CaptionItem = PortConfigItem::Caption;
constexpr int FirstHeadingItem = PortConfigItem::FirstHeading;

// Each chip's register block, then a byte rewritten unchanged beside it. A
// difference in the block ends that chip's comparison of it; one in the
// second byte ends the whole read-back.
constexpr ApplyRange PortConfigBytes[] = {
    {layout::PortRegisters, ApplySource::ChipBank, ReadBack::StopRange},
    {layout::PortTrailer, ApplySource::ChipBank, ReadBack::StopSwitch},
};

constexpr const char* NoStaticMac = "Error:No static MAC address,can't enable security.";

// Points into `flags`, so writes through it change the page itself. The duplex array has eight
// flags, though the row shows only the first two.
uint8_t* rowFlags(PortPageFlags& flags, int row) {
    return row == 0 ? flags.flow.data() : row == 1 ? flags.security.data() : flags.duplex.data();
}
uint8_t& headerFlag(PortPageFlags& flags, int row) {
    return row == 0 ? flags.flowHeader : row == 1 ? flags.securityHeader : flags.duplexHeader;
}

}  // namespace

// The order of the pushes fixes the item indices that the PortConfigItem constants stand for: 9
// flow items, 9 security items, 3 duplex items and 4 buttons, 25 in all. Reordering them breaks
// the row arithmetic below.
PortSettings::PortSettings(ScreenEngine& engine, SwitchLink& link, EepromWriter& writer)
    : engine_(engine), link_(link), writer_(writer) {
    using namespace build;
    std::vector<ScreenItem> items;
    auto header = [&](int row, const char* label) {
        items.push_back(
            choice(cell(row, 1, label), row, 24, checkCell_, bound(this, &PortSettings::portRowHeaderChanged)));
    };
    // Ports stand six columns apart from column 33, so port 8 is at column 75.
    auto port = [&](TextCell label, int row, int k) {
        items.push_back(
            choice(std::move(label), row, 33 + 6 * (k - 1), checkCell_, bound(this, &PortSettings::portCellChanged)));
    };
    // The port numbers above the grid are the labels of the flow cells, and the "Port 1-8" caption
    // is the label of the first security cell. setPageTexts rewrites both for each page.
    header(8, "Flow Control : ");
    for (int k = 1; k <= 8; ++k) {
        char heading[8];
        std::snprintf(heading, sizeof heading, "  %d  ", k);
        port(cell(6, 33 + 6 * (k - 1), heading), 8, k);
    }
    header(9, "Security : ");
    port(cell(6, 22, "Port 1-8"), 9, 1);
    for (int k = 2; k <= 8; ++k) port(none(), 9, k);
    header(10, "Full Duplex : ");
    port(none(), 10, 1);
    port(none(), 10, 2);
    items.push_back(button(24, 30, "PREPAGE", ItemType::PrevPage, bound(this, &PortSettings::portPageTurn)));
    items.push_back(button(24, 40, "NEXTPAGE", ItemType::NextPage, bound(this, &PortSettings::portPageTurn)));
    items.push_back(button(24, 50, "APPLY", ItemType::Action, bound(this, &PortSettings::applyPortConfig)));
    items.push_back(button(24, 60, "EXIT", ItemType::Exit));
    screen_ = build::screen("Port Configuration Menu", std::move(items));
}

void PortSettings::fitModel(const ModelInfo& model) {
    model_ = model;
    // Without the Full Duplex setting the row's three items are left out.
    const int items = (model.lastChip > 0 ? 25 : 23) - (model.fullDuplexSense ? 3 : 0);
    // The number beside each button is its distance from the end of the list: of 25 items PREPAGE
    // is item 25 - 4 = 21, and without the duplex row item 22 - 4 = 18. A single chip has no page
    // buttons, hence 23 items.
    if (model.lastChip > 0)
        shortenList(screen_, items,
                    {{PortConfigItem::PreviousPage, 4},
                     {PortConfigItem::NextPage, 3},
                     {PortConfigItem::Apply, 2},
                     {PortConfigItem::Exit, 1}},
                    true);
    else
        shortenList(screen_, items, {{PortConfigItem::Apply, 2}, {PortConfigItem::Exit, 1}}, true);
    // The length of page 0's layout, from which rebuildLayout derives the shorter pages.
    savedItemCount_ = screen_.itemCount;
}

// Turns a landing on the last cell before the buttons into the header of that row, and gives -1
// for any other item. With 25 items, landing on 20 gives 25 - 7 = 18, the Full Duplex header; on a
// later page with 22 items, landing on 17 gives 22 - 13 = 9, the Security header.
int PortSettings::rowStart(int landed) const {
    const int count = screen_.itemCount;
    const int fromEnd = count - landed;
    // On one chip the first button is APPLY; on more, PREPAGE. Only page 0
    // of a unit with the setting shows the Full Duplex row.
    if (model_.lastChip == 0) return fromEnd == 3 ? count - (model_.fullDuplexSense ? 11 : 5) : -1;
    if (fromEnd != 5) return -1;
    return count - (model_.fullDuplexSense == 0 && portPage == 0 ? 7 : 13);
}

// The counts alone cannot tell: a later page on several chips still has 22 items, more than the 20
// asked for. What decides is whether a choice or a button stands at the header's index.
bool PortSettings::duplexRowShown(const Screen& screen) {
    return static_cast<int>(screen.items.size()) > DuplexHeader + 2 && screen.itemCount > DuplexHeader + 2 &&
           screen.item(DuplexHeader).type == ItemType::Choice;
}

bool PortSettings::duplexRowWanted() const { return model_.fullDuplexSense == 0 && portPage == 0; }

int PortSettings::rebuildLayout(Screen& screen) {
    const ModelInfo& model = model_;
    const bool shown = duplexRowShown(screen);
    const bool wanted = duplexRowWanted();
    const int buttons = model.lastChip > 0 ? 4 : 2;
    int moved = 0;

    if (shown && !wanted) {
        // The row goes: keep it aside and move the buttons up behind Security.
        std::copy_n(screen.items.begin() + DuplexHeader, DuplexItems, duplexRow_.begin());
        duplexRowStashed_ = true;
        // Ascending order matters, as the ranges overlap with four buttons: item 21 is read for
        // the first button before the last one is copied onto it.
        for (int b = 0; b < buttons; ++b) screen.item(DuplexHeader + b) = screen.item(DuplexHeader + DuplexItems + b);
        moved = -DuplexItems;
    } else if (!shown && wanted && duplexRowStashed_) {
        // The row comes back: buttons move down behind it.
        for (int b = buttons - 1; b >= 0; --b)
            screen.item(DuplexHeader + DuplexItems + b) = screen.item(DuplexHeader + b);
        std::copy(duplexRow_.begin(), duplexRow_.end(), screen.items.begin() + DuplexHeader);
        // The stashed row carries the checks it had when it left, so they are cleared here;
        // setPageCells then sets them from PortFlags.
        for (int i = 0; i < DuplexItems; ++i) setCheck(screen.item(DuplexHeader + i), false);
        moved = DuplexItems;
    }

    const bool nowShown = duplexRowShown(screen) || moved > 0;
    if (model.fullDuplexSense == 0 && !nowShown)
        screen.itemCount = static_cast<int16_t>(savedItemCount_ - DuplexItems);
    else
        screen.itemCount = savedItemCount_;
    setPageTexts(screen);
    return moved;
}

void PortSettings::setPageTexts(Screen& screen) {
    const int first = portPage * 8 + 1;
    char text[16];
    std::snprintf(text, sizeof text, "Port %d-%d", first, first + 7);
    std::string caption = text;
    // Padded to the width of the longest caption, "Port 17-24", so that a shorter one drawn over
    // it leaves no characters behind.
    caption.resize(10, ' ');
    screen.item(CaptionItem).label.text = caption;
    for (int k = 0; k < 8; ++k) {
        std::snprintf(text, sizeof text, "%3d  ", first + k);
        screen.item(FirstHeadingItem + k).label.text = text;
    }
}

void PortSettings::setPageCells(Screen& screen) {
    PortPageFlags& flags = PortFlags[portPage];
    const int rows = duplexRowShown(screen) ? 3 : 2;
    for (int r = 0; r < rows; ++r) {
        setCheck(screen.item(RowStart[r]), headerFlag(flags, r) == 1);
        const uint8_t* cells = rowFlags(flags, r);
        for (int k = 0; k < RowCells[r]; ++k) setCheck(screen.item(RowStart[r] + 1 + k), cells[k] == 1);
    }
}

void PortSettings::drawCell(Screen& screen, int index) {
    if (index == screen.currentItem)
        engine_.setHighlightColors();
    else
        engine_.setNormalColors();
    engine_.drawValue(screen.item(index));
    engine_.setNormalColors();
}

// Rebuilds every page from the banks, dropping unsaved edits; pages beyond the last chip become
// all clear. A header starts as 1 and is ANDed with its ports' flags, so one clear port clears it.
void PortSettings::fillPortConfig() {
    SwitchLink& link = link_;
    const uint8_t lastChip = link.lastChip();
    for (uint8_t c = 0; c < PortFlags.size(); ++c) {
        PortPageFlags flags{};
        if (c <= lastChip) {
            const Bank& bank = link.bank(c);
            flags.flowHeader = flags.securityHeader = flags.duplexHeader = 1;
            for (unsigned k = 0; k < 8; ++k) {
                flags.flow[k] = layout::portFlag(bank, k, layout::FlowControl) ? 1 : 0;
                flags.security[k] = layout::portFlag(bank, k, layout::Security) ? 1 : 0;
                flags.duplex[k] = layout::portFlag(bank, k, layout::FullDuplex) ? 1 : 0;
                flags.flowHeader &= flags.flow[k];
                flags.securityHeader &= flags.security[k];
                flags.duplexHeader &= flags.duplex[k];
            }
        }
        PortFlags[c] = flags;
    }
    if (portPage > lastChip) portPage = 0;

    rebuildLayout(screen_);
    setPageCells(screen_);
}

// Copies only what the page shows. Duplex flags without a cell, ports 3 to 8 of page 0 and whole
// later pages, keep the values read from the banks, and APPLY encodes them again unchanged.
void PortSettings::savePortPage(Screen& screen) {
    PortPageFlags& flags = PortFlags[portPage];
    const int rows = duplexRowShown(screen) ? 3 : 2;
    for (int r = 0; r < rows; ++r) {
        headerFlag(flags, r) = screen.item(RowStart[r]).optionIndex == 1 ? 1 : 0;
        uint8_t* cells = rowFlags(flags, r);
        for (int k = 0; k < RowCells[r]; ++k) cells[k] = screen.item(RowStart[r] + 1 + k).optionIndex == 1 ? 1 : 0;
    }
}

void PortSettings::showPortPage(Screen& screen) {
    setPageCells(screen);
    engine_.setNormalColors();
    const int rows = duplexRowShown(screen) ? 3 : 2;
    for (int r = 0; r < rows; ++r) {
        engine_.drawLabel(screen.item(RowStart[r]));
        for (int i = 0; i <= RowCells[r]; ++i) drawCell(screen, RowStart[r] + i);
    }
}

// At the first or last page the call returns with nothing saved or redrawn. Otherwise the old page
// is saved first, since savePortPage files the cells under portPage.
void PortSettings::portPageTurn(Screen& screen, const char* direction) {
    const bool next = isForward(direction);
    const int lastChip = link_.lastChip();
    if (next ? portPage >= lastChip : portPage == 0) return;

    savePortPage(screen);
    portPage = static_cast<uint8_t>(next ? portPage + 1 : portPage - 1);

    const int moved = rebuildLayout(screen);
    // The selection stays on the button that was pressed.
    screen.currentItem = static_cast<int16_t>(screen.currentItem + moved);
    // Leaving page 0 with NEXTPAGE selected moves that button from item 22 to 19; without this the
    // selection would point at another item.
    screen.markedItem = static_cast<int16_t>(screen.markedItem + moved);

    Console& console = engine_.console();
    engine_.setNormalColors();
    if (moved < 0) {
        // The removed row is no longer among the items, so no draw call covers it; blanks wipe its
        // label and both cells.
        console.setTextPosition(10, 1);
        console.writeText(std::string(45, ' '));
    }
    engine_.drawLabel(screen.item(CaptionItem));
    for (int k = 0; k < 8; ++k) engine_.drawLabel(screen.item(FirstHeadingItem + k));

    showPortPage(screen);
}

void PortSettings::gridMove(Screen& screen, bool down) {
    const int current = screen.currentItem;
    const bool duplex = duplexRowShown(screen);
    const int rows = duplex ? 3 : 2;
    int row = -1;
    for (int r = 0; r < rows; ++r)
        if (current >= RowStart[r] && current <= RowStart[r] + RowCells[r]) row = r;
    if (row < 0) return;
    // Column 0 is the header and column k the k-th cell. From Security port 5 there is no such
    // duplex cell, so down goes to the first button; from port 2 it goes to the second duplex
    // cell.
    const int column = current - RowStart[row];

    if (down) {
        // The same column one row down, or the first button.
        const int firstButton = duplex ? DuplexHeader + DuplexItems : DuplexHeader;
        int target = firstButton;
        if (row + 1 < rows && column <= RowCells[row + 1]) target = RowStart[row + 1] + column;
        prepareVerticalMove(screen, target, true);
    } else {
        // The same column one row up, or from the first row to EXIT.
        prepareVerticalMove(screen, row > 0 ? RowStart[row - 1] + column : screen.itemCount - 1, false);
    }
}

// Called with a direction for a cursor move and with null when the header's value changed. A
// change is copied to the row's cells and straight into PortFlags.
void PortSettings::portRowHeaderChanged(Screen& screen, const char* direction) {
    if (direction) {
        gridMove(screen, isForward(direction));
        return;
    }
    const int header = screen.currentItem;
    int row = -1;
    for (int r = 0; r < 3; ++r)
        if (header == RowStart[r]) row = r;
    if (row < 0 || (row == 2 && !duplexRowShown(screen))) return;

    PortPageFlags& flags = PortFlags[portPage];
    const bool on = screen.item(header).optionIndex == 1;
    uint8_t* cells = rowFlags(flags, row);
    engine_.setNormalColors();
    for (int k = 0; k < RowCells[row]; ++k) {
        setCheck(screen.item(header + 1 + k), on);
        cells[k] = on ? 1 : 0;
        drawCell(screen, header + 1 + k);
    }
    headerFlag(flags, row) = on ? 1 : 0;

    // All eight cells were just switched on; those whose port has no static MAC entry go off
    // again, and a single one is enough to clear the header. The message appears once, at the
    // first such port.
    if (on && header == SecurityHeader) {
        bool failed = false;
        for (int k = 0; k < 8; ++k) {
            if (hasStaticMac(portPage * 8 + k)) continue;
            if (!failed) engine_.showStatus(screen, NoStaticMac);
            failed = true;
            setCheck(screen.item(header + 1 + k), false);
            cells[k] = 0;
            drawCell(screen, header + 1 + k);
        }
        if (failed) {
            setCheck(screen.item(header), false);
            flags.securityHeader = 0;
            drawCell(screen, header);
            engine_.waitSeconds(2);
            engine_.clearStatus(screen);
        }
    }
    engine_.placeCursorOnSelection(screen);
}

// Flow and duplex changes need no check. A refused security cell is reset on screen only;
// PortFlags takes over the cells later, in savePortPage.
void PortSettings::portCellChanged(Screen& screen, const char* direction) {
    if (direction) {
        gridMove(screen, isForward(direction));
        return;
    }
    const int cell = screen.currentItem;
    const int column = cell - (SecurityHeader + 1);
    if (column < 0 || column >= 8) return;  // only security cells are checked
    ScreenItem& item = screen.item(cell);
    if (item.optionIndex != 1 || hasStaticMac(portPage * 8 + column)) return;

    engine_.showStatus(screen, NoStaticMac);
    setCheck(item, false);
    drawCell(screen, cell);
    engine_.waitSeconds(2);
    engine_.clearStatus(screen);
}

// `port` counts from 0 across the whole switch, so the third port of page 1 is 8 + 2 = 10. The
// table is looked up in chip 0's bank for ports of every chip. An entry with an all-zero address
// does not count, and the search goes on behind it.
uint8_t PortSettings::hasStaticMac(int port) {
    const Bank& bank = link_.bank(0);
    // A marker below the table's start counts no entry.
    const int count = layout::staticMacCount(bank[layout::StaticMacEnd.offset]);
    for (int i = 0; i < count; ++i) {
        const layout::MacEntry entry = layout::staticMacEntry(bank, i);
        if (entry.port != port) continue;
        for (uint8_t octet : entry.mac)
            if (octet != 0) return 1;
    }
    return 0;
}

void PortSettings::applyPortConfig(Screen& screen, const char* /*direction*/) {
    SwitchLink& link = link_;
    const uint8_t lastChip = link.lastChip();
    engine_.showStatus(screen, "Applying.......");
    // Brings in the edits of the page on display; the others were saved when they were left.
    savePortPage(screen);

    // The pages' flags as each port's settings.
    std::vector<SwitchSettings::Port> ports;
    // The list runs chip by chip, so port k of chip c is entry 8 * c + k.
    for (uint8_t c = 0; c <= lastChip; ++c) {
        const PortPageFlags& flags = PortFlags[c];
        for (size_t k = 0; k < 8; ++k)
            ports.push_back({flags.flow[k] == 1, flags.security[k] == 1, flags.duplex[k] == 1});
    }
    encodePorts(link.images.ConfigImage, lastChip + 1, ports);

    const ApplyOutcome outcome = writer_.apply(PortConfigBytes);
    engine_.showApplyOutcome(screen, outcome, 1);
    engine_.clearStatus(screen);
}

// Works on the screen's copy only, without writing to the switch. portPage is cleared first
// because the rebuilt layout depends on it.
void PortSettings::resetPages() {
    portPage = 0;
    PortFlags = {};
    rebuildLayout(screen_);
    setPageCells(screen_);
}

}  // namespace morvale
