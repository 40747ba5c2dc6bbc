#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "access/ApplyOutcome.h"
#include "platform/Console.h"
#include "platform/Waits.h"
#include "ui/ScreenRecords.h"
#include "ui/SettingsScreen.h"

namespace morvale {

// The table-driven screen engine: the screen loop and its key dispatch,
// field entry, cursor movement and the status line. It knows no screen by
// name: what a screen's items mean is its owner's (SettingsScreen).
class ScreenEngine {
public:
    ScreenEngine(Console& console, Waits& waits) : console_(console), waits_(waits) {}

    // The settings screens, in the order of the Main Menu; given once, by the program.
    void setScreens(std::vector<SettingsScreen*> screens) { screens_ = std::move(screens); }
    const std::vector<SettingsScreen*>& screens() const { return screens_; }
    // Model set-up (ModelSetup.cpp): every screen fitted to the unit, then filled.
    void fitModel(const ModelInfo& model);
    // Every screen filled from the switch's data, unless one finds them unsound.
    void fillScreens();

    // Screen loop (ScreenLoop.cpp).
    void runScreen(Screen& screen);
    void drawItems(Screen& screen);
    uint8_t runDialog(Screen& screen);

    // Field entry (FieldEntry.cpp).
    void editField(Screen& screen, uint8_t firstKey);
    bool checkRange(Screen& screen, std::string_view entry);

    // Cursor and status line (CursorStatus.cpp).
    void moveNext(Screen& screen);
    void movePrevious(Screen& screen);
    void showStatus(Screen& screen, std::string_view message);
    void clearStatus(Screen& screen);
    bool statusShown() const { return statusShown_; }
    // "Apply data fail !" for two seconds, or "OK !" for `okSeconds`; the
    // message stays up for the caller to clear.
    void showApplyOutcome(Screen& screen, ApplyOutcome outcome, uint16_t okSeconds);
    // A message's seconds on the screen (Waits::seconds, which keeps what the
    // screen shows first).
    void waitSeconds(uint16_t n) { waits_.seconds(n); }

    // Colour pairs and the value cell of an item, for callbacks that draw.
    void setNormalColors();
    void setHighlightColors();
    void drawValue(const ScreenItem& item);  // value text at its cell, colours in force
    void drawLabel(const ScreenItem& item);
    void placeCursorOnSelection(Screen& screen);  // value row, value column + 1

    // Bound at start-up, run whenever the user is about to see where an
    // operation stands: before each wait for a key (whatever a key started has ended then)
    // and before a status message reaches the terminal (an outcome is shown
    // only once it holds).
    std::function<void()> beforeUserSees;
    // A problem found outside the screens (the hook above, a timed wait):
    // shown on the status line when the program next waits for a key, after
    // the messages of the operation that was running, and kept up until the
    // status line next changes.
    void notice(std::string message) { notice_ = std::move(message); }

    const ModelInfo& model() const { return model_; }
    Console& console() { return console_; }

    // "Ostrel NXS-08nn Fast Ethernet Switch - " for the detected unit.
    std::string titlePrefix() const;

private:
    void fullDraw(Screen& screen, const std::string& prefix);
    void dispatchKey(Screen& screen, uint8_t key, bool& leave, bool& redraw);
    uint8_t waitKey(Screen& screen);  // the screen whose selection a notice leaves the cursor on
    // The selected item drawn in the colours in force, and the cursor: an
    // underline in a field's value, hidden elsewhere.
    void showSelection(Screen& screen);
    // The settings screen whose record `screen` is; nullptr for ui's own.
    const SettingsScreen* ownerOf(const Screen& screen) const;

    Console& console_;
    Waits& waits_;
    std::vector<SettingsScreen*> screens_;
    ModelInfo model_;
    bool statusShown_ = false;
    std::string notice_;
};

}  // namespace morvale
