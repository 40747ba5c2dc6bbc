#pragma once
#include <cstdint>

#include "ui/ScreenRecords.h"

namespace morvale {

// What the model set-up learned about the unit.
struct ModelInfo {
    uint8_t lastChip = 0;         // 0..3: 8, 16, 24 or 32 ports
    uint8_t fullDuplexSense = 0;  // 1: the unit has no Full Duplex setting
};

// A settings screen as the generic engine sees it: the object above ui that
// owns the record, binds its items' callbacks and knows what its items mean.
// The program lists its screens once (ScreenEngine::setScreens), in the
// order of the Main Menu.
class SettingsScreen {
public:
    virtual ~SettingsScreen() = default;

    virtual Screen& screen() = 0;
    // The screen's entry in the Main Menu.
    virtual const char* menuEntry() const = 0;

    // Fits the record, built for the largest unit (32 ports, four chips), to
    // the unit found: run once for every screen, before the first fill.
    virtual void fitModel(const ModelInfo& model) { (void)model; }
    // Whether the switch's data can be shown at all. One screen that finds
    // its own bytes impossible leaves every screen as it is.
    virtual bool dataSound() { return true; }
    // Fills the record from the switch's data, drawing nothing. Every screen
    // is filled at every screen start, at the model set-up and after a
    // Factory Reset.
    virtual void fill() {}
    // Where a backward step that landed on item `landed` puts the selection
    // instead: on a grid, the first item of the row it reached; -1 to leave it.
    virtual int rowStart(int landed) const {
        (void)landed;
        return -1;
    }

protected:
    SettingsScreen() = default;
    SettingsScreen(const SettingsScreen&) = delete;
    SettingsScreen& operator=(const SettingsScreen&) = delete;
};

}  // namespace morvale
