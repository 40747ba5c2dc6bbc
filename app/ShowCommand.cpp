/*
 * Takes all readings from the switch first, releases it, and only then decodes and prints, so a
 * failing output cannot leave the switch unreleased.
 */
#include "app/ShowCommand.h"

#include "access/SwitchConfiguration.h"
#include "app/ConfigurationJson.h"
#include "app/Command.h"

namespace morvale {

int showConfiguration(Morvale& app, uint16_t requestedBase, ShowFormat format, std::ostream& out,
                      std::ostream& errors) {
    if (!reachSwitch(app, requestedBase, errors)) return 1;

    SwitchLink& link = app.link;
    ConfigurationSource source;
    source.modelCode = app.probe.modelCode();
    // lastChip() is inclusive: a 24-port switch has three chips, so this runs 0 to 2. The source
    // keeps pointers into the link's banks, not copies.
    for (uint8_t chip = 0; chip <= link.lastChip(); ++chip) source.chips[chip] = &link.bank(chip);
    source.fullDuplexSetting = link.port.readAuxStatus() == 0;
    source.vlanStore = app.vlanStore.readVlanStore(source.vlanEntries);
    // A VLAN EEPROM that stopped answering would pass for an empty one, or
    // for none and the VLAN file.
    const bool answered = link.stillAnswers();
    // Pulsed before the result is tested, so the failure return releases the switch too.
    link.port.pulseSwitchReset();
    if (!answered) {
        errors << "morvale: " << StoppedAnsweringAfterLoad << '\n';
        return 1;
    }

    const SwitchConfiguration configuration = decodeConfiguration(source);
    out << (format == ShowFormat::Json ? configurationJson(configuration) : configurationText(configuration));
    // Forces buffered text out now, so a full disk or closed pipe shows in the stream state tested
    // next.
    out.flush();
    if (!out) {
        errors << "morvale: the configuration could not be written to the standard output\n";
        return 1;
    }
    return 0;
}

}  // namespace morvale
