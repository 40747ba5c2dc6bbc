#pragma once
#include <array>
#include <string>
#include <vector>

#include "ui/ScreenEngine.h"

namespace morvale {

constexpr const char* HelpFileName = "morvale.hlp";

// Pages through the help file twenty lines at a time on the Help screen.
class HelpViewer {
public:
    static constexpr int Slots = 161;
    static constexpr int SlotWidth = 79;
    static constexpr int PageLines = 20;

    explicit HelpViewer(ScreenEngine& engine);
    HelpViewer(const HelpViewer&) = delete;
    HelpViewer& operator=(const HelpViewer&) = delete;

    // Twenty text rows (the page on show) and three buttons on the first
    // three of them: PREPAGE, NEXTPAGE and EXIT.
    Screen& screen() { return screen_; }

    // Reads the whole file; false when it cannot be opened.
    bool loadHelp(const std::string& path = HelpFileName) { return loadHelp(std::vector<std::string>{path}); }
    // Reads the first of `locations` that is there; false when none is. One
    // that is there but refused (not a regular file, or too large) is not
    // read: the Help screen shows the reason as its only line.
    bool loadHelp(const std::vector<std::string>& locations);
    void helpPrevPage(Screen& screen, const char* direction);
    void helpNextPage(Screen& screen, const char* direction);

    int helpLineCount() const { return helpLineCount_; }
    int helpNextLine() const { return helpNextLine_; }

private:
    void fillSlots(std::string_view text);
    void showFirstPage();
    void showPageFrom(Screen& screen);

    ScreenEngine& engine_;
    Screen screen_;
    std::array<std::string, Slots> helpLines_{};
    int helpLineCount_ = 0;
    int helpNextLine_ = 0;
};

namespace HelpItem {
constexpr int PreviousPage = 0, NextPage = 1, Exit = 2;
}

// Where the help file is looked for, in order: the current folder, the data
// folder relative to the executable (`dataFromBin`, e.g. "../share/morvale"
// for an installed program), the executable's own folder (a program run from
// the build tree, which holds a copy) and the folder configured at build time.
std::vector<std::string> helpFileLocations(const std::string& executable, const std::string& dataFromBin,
                                           const std::string& configuredDataDir);

}  // namespace morvale
