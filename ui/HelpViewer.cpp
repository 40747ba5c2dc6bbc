/*
 * Cuts the help text into fixed-width slots and pages them across the Help screen. loadHelp takes
 * the first location that opens, fillSlots splits its text into helpLines_ and sets up the first
 * page, and the button callbacks redraw other pages through showPageFrom. They share
 * helpNextLine_, the slot just after the page on show, from which both directions are worked out.
 */
#include "ui/HelpViewer.h"

#include <filesystem>

#include "platform/Files.h"
#include "ui/ScreenBuild.h"

namespace morvale {

HelpViewer::HelpViewer(ScreenEngine& engine) : engine_(engine) {
    std::vector<ScreenItem> items;
    for (int i = 0; i < PageLines; ++i) items.push_back(build::text(3 + i, 1, ""));
    // The first three text rows double as the buttons: the label cell holds a help line, the value
    // cell the button on row 24. The other rows have no value cell, so the cursor stops only on
    // buttons.
    items[HelpItem::PreviousPage].value = build::cell(24, 30, "PREPAGE");
    items[HelpItem::PreviousPage].type = ItemType::PrevPage;
    items[HelpItem::PreviousPage].callback = build::bound(this, &HelpViewer::helpPrevPage);
    items[HelpItem::NextPage].value = build::cell(24, 45, "NEXTPAGE");
    items[HelpItem::NextPage].type = ItemType::NextPage;
    items[HelpItem::NextPage].callback = build::bound(this, &HelpViewer::helpNextPage);
    items[HelpItem::Exit].value = build::cell(24, 60, "EXIT");
    items[HelpItem::Exit].type = ItemType::Exit;
    screen_ = build::screen("Help", std::move(items));
}

bool HelpViewer::loadHelp(const std::vector<std::string>& locations) {
    for (const std::string& path : locations) {
        const FileRead file = readRegularFile(path);
        if (file.status == FileRead::CannotOpen) continue;
        // A refused file ends the search, even if a later location would open. Its reason is cut
        // to 79 characters so that it does not wrap into a second slot.
        if (file.status == FileRead::Refused) {
            fillSlots(file.problem.substr(0, SlotWidth));
            return false;
        }
        fillSlots(file.text);
        return true;
    }
    return false;
}

// Each line fills one slot; a longer one continues in the next slots, 79
// characters each. A line feed ends a line, a carriage return before it
// (DOS line ends) is dropped.
void HelpViewer::fillSlots(std::string_view text) {
    helpLines_.fill(std::string());
    int count = 0;
    size_t pos = 0;
    while (count < Slots && pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        size_t from = 0;
        // Runs at least once, so an empty line still takes a slot. A line of 200 characters takes
        // three, of 79, 79 and 42; text beyond the last slot is dropped.
        do {
            helpLines_[size_t(count++)] = std::string(line.substr(from, SlotWidth));
            from += SlotWidth;
        } while (from < line.size() && count < Slots);
    }
    helpLineCount_ = count;
    showFirstPage();
}

void HelpViewer::showFirstPage() {
    Screen& help = screen_;
    for (int i = 0; i < PageLines && i < static_cast<int>(help.items.size()); ++i)
        help.item(i).label.text = i < helpLineCount_ ? helpLines_[size_t(i)] : std::string();
    helpNextLine_ = PageLines;
}

void HelpViewer::helpNextPage(Screen& screen, const char* direction) {
    (void)direction;
    // With 45 lines, the three pages leave helpNextLine_ at 20, 40 and 60; at 60 the button does
    // nothing.
    if (helpNextLine_ >= helpLineCount_) return;
    showPageFrom(screen);
}

void HelpViewer::helpPrevPage(Screen& screen, const char* direction) {
    (void)direction;
    // The previous page starts two pages before helpNextLine_: 60 goes back to 20, and
    // showPageFrom leaves it at 40. Below 40 the first page is already up.
    if (helpNextLine_ < 2 * PageLines) return;
    helpNextLine_ -= 2 * PageLines;
    showPageFrom(screen);
}

// Shows the page that starts at helpNextLine and leaves it after the page.
void HelpViewer::showPageFrom(Screen& screen) {
    Console& console = engine_.console();
    const std::string blank(SlotWidth, ' ');
    for (int i = 0; i < PageLines && i < static_cast<int>(screen.items.size()); ++i) {
        ScreenItem& item = screen.item(i);
        // Wipes the old line first, since a shorter new one would leave its tail on the row.
        if (item.label.drawn()) {
            console.setTextPosition(item.label.row, item.label.col);
            console.writeText(blank);
        }
        item.label.text = helpNextLine_ < helpLineCount_ ? helpLines_[size_t(helpNextLine_)] : blank;
        ++helpNextLine_;
    }
    engine_.drawItems(screen);
}

std::vector<std::string> helpFileLocations(const std::string& executable, const std::string& dataFromBin,
                                           const std::string& configuredDataDir) {
    std::vector<std::string> locations{HelpFileName};
    const std::filesystem::path bin = std::filesystem::path(executable).parent_path();
    if (!executable.empty()) {
        // From /usr/bin/x and ../share/morvale this gives /usr/share/morvale/morvale.hlp.
        locations.push_back((bin / dataFromBin / HelpFileName).lexically_normal().string());
        locations.push_back((bin / HelpFileName).string());
    }
    if (!configuredDataDir.empty())
        locations.push_back((std::filesystem::path(configuredDataDir) / HelpFileName).string());
    return locations;
}

}  // namespace morvale
