/*
 * Composes the utility around one link to the switch and carries it from start-up to exit. The
 * constructor joins the parts through callbacks: menu items reach the settings objects, the engine
 * learns the current port page, and the port's waits flush the console. run then follows a fixed
 * order of VLAN file check, defaults file, probe, console, screens and main menu. Once the probe
 * has succeeded, each return from run is preceded by a reset pulse, whether or not the console
 * could be started.
 */
#include "app/Morvale.h"

#include "access/DefaultsFile.h"
#include "platform/PpdevPort.h"
#include "platform/Termination.h"
#include "ui/ModelSetup.h"

namespace morvale {

// Members are constructed in the order the class declares them, not the order written here. system
// is handed vlans before vlans has been constructed, so its constructor may keep the reference but
// must not use the object.
Morvale::Morvale(PortIo& io, Clock& clock, Console& console, std::ostream& errors)
    : link(io, clock),
      catalogue(screenCallbacks()),
      engine(console, catalogue, link),
      vlanStore(link),
      writer(link),
      trunks(engine, writer, vlanStore),
      ports(engine, writer),
      staticMac(engine, writer, trunks),
      system(engine, writer, ports, trunks, vlans, staticMac),
      vlans(engine, writer, vlanStore, trunks),
      resets(engine, writer, vlanStore, vlans, ports),
      help(engine),
      probe(link, errors),
      console_(console),
      errors_(errors) {
    // These callbacks capture this, so the object must stay at its address; the deleted copy
    // operations see to that.
    engine.refreshSettings = [this] { system.refreshSettings(); };
    engine.portPage = [this] { return ports.portPage; };
    // What the screen shows of an operation is kept before it is shown.
    link.port.beforeWait = [this] {
        // Tested at each wait because calling an empty std::function throws; it also lets the hook
        // be set after construction.
        if (operationEnded) operationEnded();
        console_.flush();
    };
    engine.beforeUserSees = [this] {
        if (operationEnded) operationEnded();
    };
}

// The catalogue is built before the subsystems whose routines its items
// call; the callbacks only keep their owners' addresses until a key runs them.
ScreenCallbacks Morvale::screenCallbacks() {
    auto bind = [](auto* owner, auto method) -> ItemCallback {
        return [owner, method](Screen& screen, const char* direction) { (owner->*method)(screen, direction); };
    };
    // Designated initializers must follow the order in which ScreenCallbacks declares its members,
    // so a new callback has to be added at the matching place in both.
    return {
        .agingChoiceChanged = bind(&system, &SystemSettings::agingChoiceChanged),
        .applySystemConfig = bind(&system, &SystemSettings::applySystemConfig),
        .applyTrunk = bind(&trunks, &TrunkSettings::applyTrunk),
        .portRowHeaderChanged = bind(&ports, &PortSettings::portRowHeaderChanged),
        .portCellChanged = bind(&ports, &PortSettings::portCellChanged),
        .portPageTurn = bind(&ports, &PortSettings::portPageTurn),
        .applyPortConfig = bind(&ports, &PortSettings::applyPortConfig),
        .vlanCellCallback = bind(&vlans, &VlanSettings::vlanCellCallback),
        .previousVlan = bind(&vlans, &VlanSettings::previousVlan),
        .nextVlan = bind(&vlans, &VlanSettings::nextVlan),
        .applyVlans = bind(&vlans, &VlanSettings::applyVlans),
        .staticMacFieldMove = bind(&staticMac, &StaticMacSettings::staticMacFieldMove),
        .applyStaticMac = bind(&staticMac, &StaticMacSettings::applyStaticMac),
        .factoryReset = bind(&resets, &Resets::factoryReset),
        .systemReset = bind(&resets, &Resets::systemReset),
        .helpPrevPage = bind(&help, &HelpViewer::helpPrevPage),
        .helpNextPage = bind(&help, &HelpViewer::helpNextPage),
    };
}

bool Morvale::startLink(uint16_t requestedBase, const char* defaultsPath) {
    // Done before the probe touches the port; start-up goes on whatever the load returns.
    loadDefaultsFile(link.images.DefaultImage, defaultsPath);  // result deliberately unused
    return probeLink(requestedBase);
}

bool Morvale::probeLink(uint16_t requestedBase) {
    // Every way out of a failed probe gives the reset lines back as they were.
    auto giveBackResetLines = [this] {
        try {
            probe.restoreResetLines();
        } catch (const PortError&) {
            // A port that fails now cannot be given back; the first error is the one to report.
        }
    };
    try {
        // Success leaves the reset lines as the probe set them; releasing the switch is then up to
        // the caller, which run does with the reset pulse.
        if (probe.probeSwitch(requestedBase)) return true;
    } catch (const ProgramExit& exit) {
        giveBackResetLines();
        throw ProgramExit{exit.status, true};  // nothing left to pulse
    } catch (...) {
        giveBackResetLines();
        throw;
    }
    giveBackResetLines();
    return false;
}

// Writes to the console and prepares for the model, so run calls it only after the probe has
// succeeded and the console has begun.
void Morvale::setupScreens() {
    console_.setCursorShape(CursorHidden);
    help.loadHelp(helpFiles);
    setupForModel(engine, vlans.maxVlans);
}

void Morvale::finish() {
    console_.setCursorShape(CursorUnderline);
    console_.clearScreen();
    // Flushed before the pulse, so the cleared screen does not have to wait for the pulse to end.
    console_.flush();
    link.port.pulseSwitchReset();
}

int Morvale::run(uint16_t requestedBase, const char* defaultsPath) {
    std::string problem;
    // Checked first, so a problem with the VLAN file ends the run before the switch has been
    // touched.
    if (!vlanStore.checkVlanFile(problem)) {
        errors_ << "morvale: " << problem << '\n';
        return 1;
    }
    if (!startLink(requestedBase, defaultsPath)) return 1;
    std::string error;
    if (!console_.begin(error)) {
        errors_ << error << '\n';
        // The probe has succeeded by now, so the switch must be released even though no screen was
        // shown.
        link.port.pulseSwitchReset();
        return 1;
    }
    setupScreens();
    engine.runScreen(catalogue.mainMenu);
    finish();
    // finish still writes to the console, so the console is ended only after it.
    console_.end();
    return 0;
}

}  // namespace morvale
