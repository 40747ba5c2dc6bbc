#pragma once
// The screen engine alone on its built catalogue: a simulated switch behind
// the port lines, an in-memory console and a virtual clock, with no settings
// bound. Tests bind their own callbacks and record what the engine calls.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "Fixture.h"
#include "ui/ModelSetup.h"

namespace morvale::testing {

struct EngineRig {
    explicit EngineRig(SimState state = factoryFreshSwitch(24), uint8_t lastChip = 2)
        : sim(std::move(state), clock), port(sim, clock), link(port, clock), engine(console, catalogue, link) {
        link.images.lastChip = lastChip;
    }

    // Runs the screen loop on `screen` with `keys` queued; true when the loop
    // returned by itself (Esc or EXIT), false when the keys ran out.
    bool run(Screen& screen, const std::string& keys = "") {
        console.pushKeys(keys);
        try {
            engine.runScreen(screen);
            return true;
        } catch (const KeysExhausted&) {
            return false;
        }
    }

    VirtualClock clock;
    SimSwitch sim;
    PacedPort port;
    MemoryConsole console;
    SwitchLink link;
    ScreenCatalogue catalogue;
    ScreenEngine engine;
};

// One callback call: the item it was bound to and its direction ("" for none).
struct Call {
    int item;
    std::string direction;
    bool operator==(const Call&) const = default;
};
inline std::ostream& operator<<(std::ostream& out, const Call& c) {
    return out << "{" << c.item << ", \"" << c.direction << "\"}";
}

// Binds a recording callback to `item` of `screen`.
inline void record(Screen& screen, int item, std::vector<Call>& calls) {
    screen.items[size_t(item)].callback = [&calls, item](Screen&, const char* direction) {
        calls.push_back({item, direction ? direction : ""});
    };
}

// Key scripts: an extended key is the prefix byte 0 and its scan code.
inline std::string ext(uint8_t scanCode) { return std::string{'\0', static_cast<char>(scanCode)}; }
inline const std::string Up = ext(Scan::Up), Down = ext(Scan::Down), Left = ext(Scan::Left),
                         Right = ext(Scan::Right), Del = ext(Scan::Delete);

inline bool highlighted(const MemoryConsole& console, int row, int col, int length = 1) {
    for (int c = col; c < col + length; ++c) {
        const Cell& cell = console.cell(row, c);
        if (!(cell.bg == 7 && cell.fg == 0 && !cell.blink)) return false;
    }
    return true;
}
inline bool normal(const MemoryConsole& console, int row, int col, int length = 1) {
    for (int c = col; c < col + length; ++c) {
        const Cell& cell = console.cell(row, c);
        if (!(cell.bg == 0 && cell.fg == 7 && !cell.blink)) return false;
    }
    return true;
}

// The value cell of the selected item is the only highlighted one.
inline bool selectedAt(const MemoryConsole& console, const ScreenItem& item) {
    return highlighted(console, item.value.row, item.value.col, static_cast<int>(item.value.text.size()));
}

}  // namespace morvale::testing
