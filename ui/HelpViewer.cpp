#include "ui/HelpViewer.h"

#include <fstream>

namespace morvale {

bool HelpViewer::loadHelp(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return false;

    helpLines_.fill(std::string());
    int count = 0;
    std::string line;
    while (count < Slots && std::getline(file, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();  // DOS line ends
        // A long line continues in the next slots, 79 characters each.
        size_t from = 0;
        do {
            helpLines_[size_t(count++)] = line.substr(from, SlotWidth);
            from += SlotWidth;
        } while (from < line.size() && count < Slots);
    }
    helpLineCount_ = count;

    Screen& help = engine_.catalogue().help;
    for (int i = 0; i < PageLines && i < static_cast<int>(help.items.size()); ++i)
        help.items[size_t(i)].label.text = i < count ? helpLines_[size_t(i)] : std::string();
    helpNextLine_ = PageLines;
    return true;
}

void HelpViewer::helpNextPage(Screen& screen, const char* direction) {
    (void)direction;
    if (helpNextLine_ >= helpLineCount_) return;
    showPageFrom(screen);
}

void HelpViewer::helpPrevPage(Screen& screen, const char* direction) {
    (void)direction;
    if (helpNextLine_ < 2 * PageLines) return;
    helpNextLine_ -= 2 * PageLines;
    showPageFrom(screen);
}

// Shows the page that starts at helpNextLine and leaves it after the page.
void HelpViewer::showPageFrom(Screen& screen) {
    Console& console = engine_.console();
    const std::string blank(SlotWidth, ' ');
    for (int i = 0; i < PageLines && i < static_cast<int>(screen.items.size()); ++i) {
        ScreenItem& item = screen.items[size_t(i)];
        if (item.label.drawn()) {
            console.setTextPosition(item.label.row, item.label.col);
            console.writeText(blank);
        }
        item.label.text = helpNextLine_ < helpLineCount_ ? helpLines_[size_t(helpNextLine_)] : blank;
        ++helpNextLine_;
    }
    engine_.drawItems(screen);
}

}  // namespace morvale
