#include "app/Morvale.h"

#include "access/DefaultsFile.h"
#include "platform/PpdevPort.h"
#include "platform/Termination.h"

namespace morvale {

Morvale::Morvale(PortIo& io, Clock& clock, Console& console, std::ostream& errors)
    : link(io, clock),
      engine(console, link.waits),
      vlanStore(link),
      writer(link),
      system(engine, link, writer),
      trunks(engine, link, writer, vlanStore),
      ports(engine, link, writer),
      vlans(engine, link, writer, vlanStore, trunks),
      staticMac(engine, link, writer, trunks),
      resets(engine, link, writer, vlanStore, vlans, ports),
      factoryReset(resets),
      systemReset(resets),
      help(engine),
      mainMenu(screens(), help.screen()),
      probe(link, errors),
      console_(console),
      errors_(errors) {
    engine.setScreens(screens());
    link.waits.beforeWait = [this] { beforeWait(); };
    engine.beforeUserSees = [this] {
        if (operationEnded) operationEnded();
    };
}

std::vector<SettingsScreen*> Morvale::screens() {
    return {&system, &trunks, &ports, &vlans, &staticMac, &factoryReset, &systemReset};
}

void Morvale::beforeWait() {
    if (operationEnded) operationEnded();
    console_.flush();
}

bool Morvale::startLink(uint16_t requestedBase, const char* defaultsPath) {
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

void Morvale::setupScreens() {
    console_.setCursorShape(CursorHidden);
    help.loadHelp(helpFiles);
    // The model and the Full Duplex sense, from the probe and the status lines.
    const ModelInfo model{static_cast<uint8_t>(link.lastChip() & 3),
                          static_cast<uint8_t>(link.port.readAuxStatus() ? 1 : 0)};
    engine.fitModel(model);
}

void Morvale::finish() {
    console_.setCursorShape(CursorUnderline);
    console_.clearScreen();
    console_.flush();
    link.port.pulseSwitchReset();
}

int Morvale::run(uint16_t requestedBase, const char* defaultsPath) {
    std::string problem;
    if (!vlanStore.checkVlanFile(problem)) {
        errors_ << "morvale: " << problem << '\n';
        return 1;
    }
    if (!startLink(requestedBase, defaultsPath)) return 1;
    std::string error;
    if (!console_.begin(error)) {
        errors_ << error << '\n';
        link.port.pulseSwitchReset();
        return 1;
    }
    setupScreens();
    engine.runScreen(mainMenu.screen);
    finish();
    console_.end();
    return 0;
}

}  // namespace morvale
