#include <string>

#include "ui/ScreenEngine.h"

namespace morvale {

namespace {
constexpr int StatusRow = 25;
constexpr int StatusWidth = 74;  // the blanking never reaches the last cell of the screen
constexpr int ColorBlack = 0, ColorLightGrey = 7;

// Row 25 blanked in normal colours.
void blankStatusRow(Console& console) {
    console.setBackColor(ColorBlack);
    console.setTextColor(ColorLightGrey);
    console.setTextPosition(StatusRow, 1);
    console.writeText(std::string(StatusWidth, ' '));
}
}  // namespace

void ScreenEngine::setNormalColors() {
    console_.setBackColor(ColorBlack);
    console_.setTextColor(ColorLightGrey);
}

void ScreenEngine::setHighlightColors() {
    console_.setBackColor(ColorLightGrey);
    console_.setTextColor(ColorBlack);
}

void ScreenEngine::drawValue(const ScreenItem& item) {
    if (!item.value.drawn()) return;
    console_.setTextPosition(item.value.row, item.value.col);
    console_.writeText(item.value.text);
}

void ScreenEngine::drawLabel(const ScreenItem& item) {
    if (!item.label.drawn()) return;
    console_.setTextPosition(item.label.row, item.label.col);
    console_.writeText(item.label.text);
}

void ScreenEngine::placeCursorOnSelection(Screen& screen) {
    if (screen.currentItem < 0 || screen.currentItem >= static_cast<int>(screen.items.size())) return;
    const ScreenItem& item = screen.current();
    console_.setTextPosition(item.value.row, item.value.col + 1);
}

namespace {

// The screen's items that can hold the selection, counted once; a screen
// without any keeps its selection where it is.
bool anySelectable(const Screen& screen) {
    for (int i = 0; i < screen.itemCount && i < static_cast<int>(screen.items.size()); ++i)
        if (screen.selectable(i)) return true;
    return false;
}

// The item marked as selected drawn again in the normal colours; the
// highlight colours are in force afterwards, for the next selection.
void unmark(ScreenEngine& engine, Screen& screen) {
    engine.setNormalColors();
    if (screen.markedItem >= 0 && screen.markedItem < static_cast<int>(screen.items.size()))
        engine.drawValue(screen.item(screen.markedItem));
    engine.setHighlightColors();
}

}  // namespace

void ScreenEngine::showSelection(Screen& screen) {
    const ScreenItem& selected = screen.current();
    drawValue(selected);
    if (selected.isField()) {
        console_.setCursorShape(CursorUnderline);
        placeCursorOnSelection(screen);
    } else {
        console_.setCursorShape(CursorHidden);
    }
}

void ScreenEngine::moveNext(Screen& screen) {
    unmark(*this, screen);
    if (anySelectable(screen)) {
        do {
            if (++screen.currentItem >= screen.itemCount) screen.currentItem = 0;
        } while (!screen.selectable(screen.currentItem));
    }
    showSelection(screen);
    screen.markedItem = screen.currentItem;
}

void ScreenEngine::movePrevious(Screen& screen) {
    unmark(*this, screen);
    if (anySelectable(screen)) {
        do {
            if (--screen.currentItem < 0 || screen.currentItem >= screen.itemCount)
                screen.currentItem = static_cast<int16_t>(screen.itemCount - 1);
        } while (!screen.selectable(screen.currentItem));
    }

    // On the grid screens a backward step from the first button reaches the
    // last cell of the last row; the screen's owner says where the row starts.
    if (const SettingsScreen* owner = ownerOf(screen)) {
        const int rowStart = owner->rowStart(screen.currentItem);
        if (rowStart >= 0) screen.currentItem = static_cast<int16_t>(rowStart);
    }

    showSelection(screen);
    screen.markedItem = screen.currentItem;
}

// Both status operations send their cells to the terminal before they
// return: a message announces work that is about to keep the program busy,
// and the user must see it while that work runs.
void ScreenEngine::showStatus(Screen& screen, std::string_view message) {
    blankStatusRow(console_);  // as clearStatus, without sending the blank row first
    statusShown_ = true;
    // A longer message would reach the last cell and scroll the screen.
    if (message.size() > size_t(StatusWidth)) message = message.substr(0, StatusWidth);
    console_.setBackColor(ColorLightGrey);
    console_.setTextColor(ColorBlack + BlinkColor);
    console_.setTextPosition(StatusRow, (ConsoleColumns - static_cast<int>(message.size())) / 2);
    console_.writeText(message);
    placeCursorOnSelection(screen);
    setHighlightColors();
    if (beforeUserSees) beforeUserSees();
    console_.flush();
}

void ScreenEngine::showApplyOutcome(Screen& screen, ApplyOutcome outcome, uint16_t okSeconds) {
    const bool failed = outcome == ApplyOutcome::Failed;
    showStatus(screen, failed ? "Apply data fail !" : "OK !");
    waitSeconds(failed ? 2 : okSeconds);
}

void ScreenEngine::clearStatus(Screen& screen) {
    statusShown_ = false;
    blankStatusRow(console_);
    placeCursorOnSelection(screen);
    setHighlightColors();
    console_.flush();
}

}  // namespace morvale
