#include "app/Morvale.h"

#include "access/DefaultsFile.h"
#include "platform/PpdevPort.h"
#include "platform/Termination.h"
#include "ui/ModelSetup.h"

namespace morvale {

Morvale::Morvale(PortIo& io, Clock& clock, Console& console, std::ostream& errors)
    : link(io, clock),
      engine(console, catalogue, link),
      vlanStore(link),
      writeBack(link, vlanStore),
      trunks(engine, writeBack, vlanStore),
      ports(engine, writeBack),
      staticMac(engine, writeBack, trunks),
      system(engine, writeBack, ports, trunks, vlanStore, staticMac),
      vlans(engine, writeBack, vlanStore, trunks),
      resets(engine, writeBack, vlanStore, ports),
      help(engine),
      probe(link, errors),
      console_(console),
      errors_(errors) {
    // What the screen shows of an operation is kept before it is shown.
    link.port.beforeWait = [this] {
        if (operationEnded) operationEnded();
        console_.flush();
    };
    engine.beforeUserSees = [this] {
        if (operationEnded) operationEnded();
    };
    bindCallbacks();
}

void Morvale::bindCallbacks() {
    engine.refreshSettings = [this] { system.refreshSettings(); };
    engine.portPage = [this] { return ports.portPage; };

    auto bind = [](auto* owner, auto method) -> ItemCallback {
        return [owner, method](Screen& screen, const char* direction) { (owner->*method)(screen, direction); };
    };
    ScreenCatalogue& c = catalogue;

    c.systemConfig.items[SystemConfigItem::AgingControl].callback = bind(&system, &SystemSettings::agingChoiceChanged);
    c.systemConfig.items[SystemConfigItem::Apply].callback = bind(&system, &SystemSettings::applySystemConfig);

    // Trunk Port Assignment: APPLY is item 8 in the built record.
    c.trunkPorts.items[8].callback = bind(&trunks, &TrunkSettings::applyTrunk);

    // Port Configuration: three row headers, their cells and the buttons.
    for (int i = 0; i <= 20; ++i) {
        bool header = i == 0 || i == 9 || i == 18;
        c.portConfig.items[i].callback = header ? bind(&ports, &PortSettings::portRowHeaderChanged)
                                                : bind(&ports, &PortSettings::portCellChanged);
    }
    c.portConfig.items[21].callback = bind(&ports, &PortSettings::portPageTurn);
    c.portConfig.items[22].callback = bind(&ports, &PortSettings::portPageTurn);
    c.portConfig.items[23].callback = bind(&ports, &PortSettings::applyPortConfig);

    for (int p = 1; p <= 32; ++p) c.vlanMapping.items[p].callback = bind(&vlans, &VlanSettings::vlanCellCallback);
    c.vlanMapping.items[33].callback = bind(&vlans, &VlanSettings::previousVlan);
    c.vlanMapping.items[34].callback = bind(&vlans, &VlanSettings::nextVlan);
    c.vlanMapping.items[35].callback = bind(&vlans, &VlanSettings::applyVlans);

    for (int i = 0; i < 40; ++i) c.staticMac.items[i].callback = bind(&staticMac, &StaticMacSettings::staticMacFieldMove);
    c.staticMac.items[40].callback = bind(&staticMac, &StaticMacSettings::applyStaticMac);

    c.factoryReset.items[1].callback = bind(&resets, &Resets::factoryReset);
    c.systemReset.items[1].callback = [this](Screen& screen, const char* direction) {
        resets.systemReset(screen, direction);
    };

    c.help.items[0].callback = bind(&help, &HelpViewer::helpPrevPage);
    c.help.items[1].callback = bind(&help, &HelpViewer::helpNextPage);
}

bool Morvale::startLink(uint16_t requestedBase, const char* defaultsPath) {
    loadDefaultsFile(link.images.DefaultImage, defaultsPath);  // result deliberately unused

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
    setupForModel(engine, vlanStore.maxVlans);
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
    engine.runScreen(catalogue.mainMenu);
    finish();
    console_.end();
    return 0;
}

}  // namespace morvale
