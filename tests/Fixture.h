#pragma once
// A fresh utility on a simulated switch, an in-memory console and a virtual clock.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/Morvale.h"
#include "platform/Clock.h"
#include "platform/MemoryConsole.h"
#include "platform/PacedPort.h"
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

// A file's whole contents ("" when it cannot be read).
inline std::string fileContents(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The names in a folder, sorted.
inline std::vector<std::string> namesIn(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A character device of the test's own (the same as /dev/null), so that a
// failure can never replace a device the system uses. False where device
// nodes cannot be made (not root).
inline bool makeNullDevice(const std::string& path) {
    return ::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
}

// The simulated switch is reached through a paced port, so the virtual
// clock moves as on real hardware; every whole operation a test drives must
// keep the line timing (the switch counts what breaks it).
struct Rig {
    explicit Rig(SimState state) : sim(std::move(state), clock), port(sim, clock), app(port, clock, console, errors) {}
    ~Rig() { EXPECT_EQ(sim.state().protocolViolations, 0u) << "line sequences the switch could misread"; }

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

    VirtualClock clock;
    SimSwitch sim;
    PacedPort port;
    MemoryConsole console;
    std::ostringstream errors;
    Morvale app;
};

}  // namespace morvale::testing
