#pragma once
#include <array>
#include <string>

#include "ui/ScreenEngine.h"

namespace morvale {

constexpr const char* HelpFileName = "morvale.hlp";

// Pages through the help file twenty lines at a time on the Help screen.
class HelpViewer {
public:
    static constexpr int Slots = 161;
    static constexpr int SlotWidth = 79;
    static constexpr int PageLines = 20;

    explicit HelpViewer(ScreenEngine& engine) : engine_(engine) {}

    // Reads the whole file; false when it cannot be opened.
    bool loadHelp(const std::string& path = HelpFileName);
    void helpPrevPage(Screen& screen, const char* direction);
    void helpNextPage(Screen& screen, const char* direction);

    int helpLineCount() const { return helpLineCount_; }
    int helpNextLine() const { return helpNextLine_; }

private:
    void showPageFrom(Screen& screen);

    ScreenEngine& engine_;
    std::array<std::string, Slots> helpLines_{};
    int helpLineCount_ = 0;
    int helpNextLine_ = 0;
};

}  // namespace morvale
