#pragma once
// A fresh utility on a simulated switch, an in-memory console and a virtual clock.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>

#include "access/Morvale.h"
#include "platform/Clock.h"
#include "platform/MemoryConsole.h"
#include "sim/SimSwitch.h"

namespace morvale::testing {

// A temporary directory that becomes the current directory for the test's
// lifetime, so the data files (morvale.dat, .dos, .hlp) are the test's own.
class TempDir {
public:
    TempDir() {
        old_ = std::filesystem::current_path();
        path_ = std::filesystem::temp_directory_path() /
                ("morvale-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter()++));
        std::filesystem::create_directories(path_);
        std::filesystem::current_path(path_);
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::current_path(old_, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    static int& counter() {
        static int n = 0;  // distinct names within one test process
        return n;
    }
    std::filesystem::path old_, path_;
};

struct Rig {
    explicit Rig(SimState state) : sim(std::move(state)), app(sim, clock, console, errors) {}

    // Runs the defaults file, the probe and the screen set-up (start-up
    // steps 2 to 6); false when the probe failed.
    bool start(uint16_t base = 0x378, const char* defaults = nullptr) {
        if (!app.startLink(base, defaults)) return false;
        app.setupScreens();
        return true;
    }
    // Runs the screen loop on the Main Menu with the keys queued so far;
    // returns normally when the script ends or the loop returns.
    void runMainMenu() {
        try {
            app.engine.runScreen(app.catalogue.mainMenu);
        } catch (const KeysExhausted&) {
        }
    }
    // Runs one screen directly until the keys run out.
    void run(Screen& screen) {
        try {
            app.engine.runScreen(screen);
        } catch (const KeysExhausted&) {
        }
    }

    // The EEPROM bytes of the device on `bus` as the simulator holds them now.
    std::array<uint8_t, 256> chip(int bus) const { return *sim.state().buses[bus]; }
    std::string row(int r) const { return console.rowText(r); }

    SimSwitch sim;
    VirtualClock clock;
    MemoryConsole console;
    std::ostringstream errors;
    Morvale app;
};

}  // namespace morvale::testing
