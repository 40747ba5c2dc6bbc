#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "access/ApplyOutcome.h"
#include "access/SwitchLink.h"
#include "platform/Console.h"
#include "ui/ScreenCatalogue.h"

namespace morvale {

// What the model set-up learned about the unit; read by the cursor rules.
struct ModelInfo {
    uint8_t lastChip = 0;
    uint8_t fullDuplexSense = 0;      // 1: the unit has no Full Duplex setting
    int16_t savedPortItemCount = 25;  // Port Configuration item count after the set-up
};

// The table-driven screen engine: the screen loop and its key dispatch,
// field entry, cursor movement and the status line. It knows no screen by
// name except in the row-start rules of movePrevious.
class ScreenEngine {
public:
    ScreenEngine(Console& console, ScreenCatalogue& catalogue, SwitchLink& link)
        : console_(console), catalogue_(catalogue), link_(link) {}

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

    // Colour pairs and the value cell of an item, for callbacks that draw.
    void setNormalColors();
    void setHighlightColors();
    void drawValue(const ScreenItem& item);  // value text at its cell, colours in force
    void drawLabel(const ScreenItem& item);
    void placeCursorOnSelection(Screen& screen);  // value row, value column + 1

    // Bound at start-up: the settings refresh run at every screen start, the
    // Port Configuration page shown (for its row-start rule), and the hook
    // run whenever the user is about to see where an operation stands.
    std::function<void()> refreshSettings;
    std::function<uint8_t()> portPage;
    // Run before each wait for a key (whatever a key started has ended then)
    // and before a status message reaches the terminal (an outcome is shown
    // only once it holds).
    std::function<void()> beforeUserSees;
    // A problem found outside the screens (the hook above, a timed wait):
    // shown on the status line when the program next waits for a key, after
    // the messages of the operation that was running, and kept up until the
    // status line next changes.
    void notice(std::string message) { notice_ = std::move(message); }

    ModelInfo& model() { return model_; }
    Console& console() { return console_; }
    SwitchLink& link() { return link_; }
    ScreenCatalogue& catalogue() { return catalogue_; }

    // "Ostrel NXS-08nn Fast Ethernet Switch - " for the detected unit.
    std::string titlePrefix() const;

private:
    void fullDraw(Screen& screen, const std::string& prefix);
    void dispatchKey(Screen& screen, uint8_t key, bool& leave, bool& redraw);
    uint8_t waitKey(Screen& screen);  // the screen whose selection a notice leaves the cursor on
    // The selected item drawn in the colours in force, and the cursor: an
    // underline in a field's value, hidden elsewhere.
    void showSelection(Screen& screen);

    Console& console_;
    ScreenCatalogue& catalogue_;
    SwitchLink& link_;
    ModelInfo model_;
    bool statusShown_ = false;
    std::string notice_;
};

}  // namespace morvale
