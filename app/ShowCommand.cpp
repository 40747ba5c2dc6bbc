#include "app/ShowCommand.h"

#include <cstdio>

#include "access/SwitchConfiguration.h"

namespace morvale {

int showConfiguration(Morvale& app, uint16_t requestedBase, ShowFormat format, std::ostream& out,
                      std::ostream& errors) {
    std::string problem;
    if (!app.vlanStore.checkVlanFile(problem)) {
        errors << "morvale: " << problem << '\n';
        return 1;
    }
    if (!app.probeLink(requestedBase)) {
        // The other failures have told the user already.
        if (app.probe.failure() == SwitchProbe::Failure::UnknownFormat) {
            char version[3];
            std::snprintf(version, sizeof version, "%02x", app.probe.version());
            errors << "morvale: the switch's EEPROM has a format this program does not know (version byte "
                   << version << ")\n";
        }
        return 1;
    }

    SwitchLink& link = app.link;
    ConfigurationSource source;
    source.modelCode = app.probe.modelCode();
    for (uint8_t chip = 0; chip <= link.lastChip(); ++chip) source.chips[chip] = &link.bank(chip);
    source.fullDuplexSetting = link.port.readAuxStatus() == 0;
    source.vlanStore = app.vlanStore.readVlanStore(source.vlanEntries);
    link.port.pulseSwitchReset();

    const SwitchConfiguration configuration = decodeConfiguration(source);
    out << (format == ShowFormat::Json ? configurationJson(configuration) : configurationText(configuration));
    out.flush();
    if (!out) {
        errors << "morvale: the configuration could not be written to the standard output\n";
        return 1;
    }
    return 0;
}

}  // namespace morvale
