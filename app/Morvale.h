#pragma once
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "access/EepromWriter.h"
#include "access/SwitchLink.h"
#include "access/SwitchProbe.h"
#include "platform/Console.h"
#include "settings/VlanStore.h"
#include "settings/ports/PortSettings.h"
#include "settings/ports/TrunkSettings.h"
#include "settings/system/Resets.h"
#include "settings/system/StaticMacSettings.h"
#include "settings/system/SystemSettings.h"
#include "settings/vlan/VlanSettings.h"
#include "ui/HelpViewer.h"
#include "ui/ScreenCatalogue.h"
#include "ui/ScreenEngine.h"

namespace morvale {

// The whole utility: every subsystem's state, composed once and bound
// together. main builds one from the command line; a test builds one on a
// simulated switch, an in-memory console and a virtual clock.
class Morvale {
public:
    Morvale(PortIo& io, Clock& clock, Console& console, std::ostream& errors);
    Morvale(const Morvale&) = delete;
    Morvale& operator=(const Morvale&) = delete;

    // Start-up after the argument check: the VLAN file's check, defaults
    // file, probe, console, help, model set-up, the Main Menu, and the end
    // sequence. Returns the
    // exit status; System Reset and signals leave through ProgramExit.
    int run(uint16_t requestedBase, const char* defaultsPath);

    // The steps of run, for tests that drive a part of them.
    bool startLink(uint16_t requestedBase, const char* defaultsPath);  // defaults file and probe
    // The probe alone; after a failure every port it touched has its reset
    // line back as it was.
    bool probeLink(uint16_t requestedBase);
    void setupScreens();  // hidden cursor, help, model set-up
    void finish();        // underline cursor, clear screen, reset pulse

    SwitchLink link;
    ScreenCatalogue catalogue;
    ScreenEngine engine;
    VlanStore vlanStore;
    EepromWriter writer;
    TrunkSettings trunks;
    PortSettings ports;
    StaticMacSettings staticMac;
    SystemSettings system;
    VlanSettings vlans;
    Resets resets;
    HelpViewer help;
    SwitchProbe probe;

    // Run whenever an operation may have ended, before the terminal shows
    // it: before every timed wait, every status message and every wait for a
    // key. main keeps the simulated switch's state file there.
    std::function<void()> operationEnded;

    // Where the help file is looked for, first one there wins (helpFileLocations).
    std::vector<std::string> helpFiles{HelpFileName};

private:
    ScreenCallbacks screenCallbacks();

    Console& console_;
    std::ostream& errors_;
};

}  // namespace morvale
