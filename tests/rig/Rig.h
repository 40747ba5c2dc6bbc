#pragma once
// The test rig: a simulated switch behind a paced port on a virtual clock,
// with the program's port lines alone (LinkBench), the screen engine alone
// (EngineRig) or the whole utility (Rig) on it, an in-memory console, and
// what the bus did read back.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <functional>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "access/SwitchLink.h"
#include "app/Morvale.h"
#include "platform/Clock.h"
#include "platform/MemoryConsole.h"
#include "platform/PacedPort.h"
#include "rig/BusTrace.h"
#include "rig/Keys.h"
#include "rig/SwitchSetup.h"
#include "rig/TestDir.h"
#include "sim/SimSwitch.h"
#include "ui/ScreenEngine.h"

namespace morvale::testing {

// The simulated switch as the program's port: paced on the virtual clock,
// so the clock moves as on real hardware, and watched, so that a test can
// act after any register access.
class WatchedPort final : public PortIo {
public:
    WatchedPort(SimSwitch& sim, VirtualClock& clock, std::chrono::nanoseconds spacing = PpdevPort::AccessSpacing)
        : paced_(sim, clock, spacing) {}

    uint8_t read(uint16_t address) override {
        const uint8_t value = paced_.read(address);
        if (onAccess) onAccess(false, address, value);
        if (afterAccess) afterAccess(address);
        return value;
    }
    void write(uint16_t address, uint8_t value) override {
        paced_.write(address, value);
        if (onAccess) onAccess(true, address, value);
        if (afterAccess) afterAccess(address);
    }
    bool hostHasNoPort() const override { return paced_.hostHasNoPort(); }

    std::function<void(uint16_t address)> afterAccess;
    // Every access with its direction and value, before afterAccess.
    std::function<void(bool write, uint16_t address, uint8_t value)> onAccess;

private:
    PacedPort paced_;
};

// A simulated switch and the port the program reaches it through.
struct SimulatedSwitch {
    // `spacing`: the time each register access takes on the clock.
    explicit SimulatedSwitch(SimState state, std::chrono::nanoseconds spacing = PpdevPort::AccessSpacing)
        : sim(std::move(state), clock), port(sim, clock, spacing) {}

    // The EEPROM bytes of the device on `bus` as the switch holds them now.
    Eeprom chip(int bus) const { return *sim.state().buses[bus]; }
    // What bus `bus` did while tracing was on.
    BusTrace trace(int bus) const { return BusTrace(sim.trace(bus), deviceOn(bus)); }
    // The forwarding mask of port p (1-based) as the switch holds it.
    PortSet maskOf(int port) const { return forwardMask(chip((port - 1) / 8), (port - 1) % 8); }
    // The sixteen entries of the VLAN EEPROM (none when none is fitted).
    std::vector<PortSet> vlanEepromEntries() const {
        const SimState s = sim.state();
        return s.buses[chipmap::VlanBus] ? vlanEntries(*s.buses[chipmap::VlanBus]) : std::vector<PortSet>{};
    }

    VirtualClock clock;
    SimSwitch sim;
    WatchedPort port;
};

// The program's port lines and two-wire protocol on a simulated switch,
// without the rest of the utility.
struct LinkBench : SimulatedSwitch {
    explicit LinkBench(SimState state) : SimulatedSwitch(std::move(state)), link(port, clock) {}

    // One byte of the EEPROM on `bus` through the protocol.
    uint8_t read(int bus, unsigned address) {
        link.port.selectBus(static_cast<uint8_t>(bus));
        return link.bus.eepromReadByte(EepromAddress(static_cast<uint8_t>(address)));
    }
    void write(int bus, unsigned address, uint8_t value) {
        link.port.selectBus(static_cast<uint8_t>(bus));
        link.bus.eepromWriteByte(EepromAddress(static_cast<uint8_t>(address)), value);
    }

    SwitchLink link;
};

// Runs the screen loop on `screen` until it returns by itself (true: Esc or
// EXIT) or the queued keys run out (false).
inline bool runScreen(ScreenEngine& engine, Screen& screen) {
    try {
        engine.runScreen(screen);
        return true;
    } catch (const KeysExhausted&) {
        return false;
    }
}

// A settings screen that only counts its fills, for a test to list beside
// the program's (ScreenEngine::setScreens).
struct CountedScreen final : SettingsScreen {
    Screen& screen() override { return record; }
    const char* menuEntry() const override { return "Counted"; }
    void fill() override { ++fills; }
    Screen record;
    int fills = 0;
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

// The program's screen records, each from its owner.
struct Screens {
    Screen& mainMenu;
    Screen& systemConfig;
    Screen& trunkPorts;
    Screen& portConfig;
    Screen& vlanMapping;
    Screen& staticMac;
    Screen& factoryReset;
    Screen& systemReset;
    Screen& help;
    Screen& trunkConfirm;
};
inline Screens screensOf(Morvale& m) {
    return {m.mainMenu.screen,        m.system.screen(),    m.trunks.screen(),
            m.ports.screen(),         m.vlans.screen(),     m.staticMac.screen(),
            m.factoryReset.screen(),  m.systemReset.screen(), m.help.screen(),
            m.trunks.confirm};
}

// The screen engine alone on the program's own records: the whole utility
// composed on the switch, but with no settings screen listed (none is
// filled, fitted or asked where a row starts) and every item's callback
// cleared, so that no settings routine runs; a test binds its own callbacks
// and records what the generic engine calls. The records are as built, for
// the largest unit: the model set-up never runs on them.
struct EngineRig : SimulatedSwitch {
    explicit EngineRig(SimState state = SwitchSetup(24).state(), uint8_t lastChip = 2)
        : SimulatedSwitch(std::move(state)), app(port, clock, console, errors), engine(app.engine) {
        engine.setScreens({});
        engine.beforeUserSees = nullptr;  // nor the program's hooks around waits
        app.link.waits.beforeWait = nullptr;
        const Screens s = screens();
        for (Screen* record : {&s.mainMenu, &s.systemConfig, &s.trunkPorts, &s.portConfig, &s.vlanMapping,
                               &s.staticMac, &s.factoryReset, &s.systemReset, &s.help, &s.trunkConfirm})
            for (ScreenItem& item : record->items) item.callback = nullptr;
        app.link.images.lastChip = lastChip;
        engine.fitModel(ModelInfo{lastChip, 0});  // the title's model; no screen to fit
    }

    bool run(Screen& screen, const std::string& keys = "") {
        console.pushKeys(keys);
        return runScreen(engine, screen);
    }

    Screens screens() { return screensOf(app); }
    // The option lists and field parameters of the records, from their owners.
    const OptionList& checkCell() const { return app.trunks.checkCell(); }
    const FieldParams& agingTime() const { return app.system.agingMinutes; }
    FieldParams& portNumber() { return app.staticMac.portNumber; }
    const FieldParams& macAddress() const { return app.staticMac.macAddress; }

    MemoryConsole console;
    std::ostringstream errors;
    Morvale app;
    ScreenEngine& engine;
};

// The whole utility on a simulated switch, in a temporary directory that
// is the current one while it lives (the data files are the test's own).
// Every whole operation a test drives must keep the line timing (the switch
// counts what breaks it).
struct Rig : SimulatedSwitch {
    explicit Rig(const SwitchSetup& setup = SwitchSetup(),
                 std::chrono::nanoseconds spacing = PpdevPort::AccessSpacing)
        : Rig(setup.state(), spacing) {
        if (const auto text = setup.vlanFileText()) writeFile(VlanFileName, *text);
    }
    explicit Rig(SimState state, std::chrono::nanoseconds spacing = PpdevPort::AccessSpacing)
        : SimulatedSwitch(std::move(state), spacing), app(port, clock, console, errors) {}
    ~Rig() { EXPECT_EQ(sim.state().protocolViolations, 0u) << "line sequences the switch could misread"; }

    // Runs the defaults file, the probe and the screen set-up (start-up
    // steps 2 to 6); false when the probe failed.
    bool start(uint16_t base = 0x378, const char* defaults = nullptr) {
        if (!app.startLink(base, defaults)) return false;
        app.setupScreens();
        return true;
    }
    // Runs the screen loop on `screen` with `keys` queued; true when it
    // returned by itself, false when the keys ran out.
    bool run(Screen& screen, const std::string& keys = "") {
        console.pushKeys(keys);
        return runScreen(app.engine, screen);
    }
    bool runMainMenu(const std::string& keys = "") { return run(app.mainMenu.screen, keys); }

    Screens screens() { return screensOf(app); }
    // The chips the program found.
    int chips() const { return app.link.lastChip() + 1; }
    const std::vector<std::string>& statuses() const { return console.statusMessages(); }
    std::string row(int r) const { return console.rowText(r); }

    TempDir dir;  // before the program: its data files are the test's own
    MemoryConsole console;
    std::ostringstream errors;
    Morvale app;
};

// The check-cell texts, off and on.
constexpr const char* Off = "<   >";
constexpr const char* On = "< V >";

// The cells show the selection (black on light grey, not blinking as the
// status line does).
inline bool highlighted(const MemoryConsole& console, int row, int col, int length = 1) {
    for (int c = col; c < col + length; ++c) {
        const Cell& cell = console.cell(row, c);
        if (!(cell.bg == 7 && cell.fg == 0 && !cell.blink)) return false;
    }
    return true;
}
// The cells are in the normal colours (light grey on black).
inline bool normal(const MemoryConsole& console, int row, int col, int length = 1) {
    for (int c = col; c < col + length; ++c) {
        const Cell& cell = console.cell(row, c);
        if (!(cell.bg == 0 && cell.fg == 7 && !cell.blink)) return false;
    }
    return true;
}
// The value cell of `item` shows the selection.
inline bool selectedAt(const MemoryConsole& console, const ScreenItem& item) {
    return highlighted(console, item.value.row, item.value.col, static_cast<int>(item.value.text.size()));
}

}  // namespace morvale::testing
