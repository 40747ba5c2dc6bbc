#include "settings/system/Resets.h"

#include "platform/Termination.h"

namespace morvale {

void Resets::factoryReset(Screen& screen, const char* /*direction*/) {
    engine_.showStatus(screen, "Factory reset ......");
    // The switch and the VLAN store are rewritten together; a signal waits
    // for the end and then leaves without the outcome. The VLAN EEPROM's
    // list is emptied with the chips whatever they read back as, and the
    // store is cleared once more when they took the defaults, which zeroes
    // that list a second time (or empties the VLAN file). A store that could
    // not be emptied is a failed reset: its VLANs would not be what the
    // default masks implement.
    SwitchLink& link = engine_.link();
    const ApplyOutcome outcome = TerminationSignals::runUninterrupted([&] {
        const ApplyOutcome written = writer_.writeImages(link.images.DefaultImage);
        const bool vlanEepromCleared = vlanStore_.clearVlanEeprom();
        if (written != ApplyOutcome::Ok || !vlanEepromCleared) return ApplyOutcome::Failed;
        return outcomeOf(vlanStore_.clearVlanStore());
    });

    for (size_t row = 0; row < 16; ++row) vlans_.VlanTable[row].fill(0);

    if (outcome != ApplyOutcome::Ok) {
        engine_.showStatus(screen, "Factory reset fail !");
    } else {
        engine_.showStatus(screen, "OK !");
        ports_.resetPages();
        if (engine_.refreshSettings) engine_.refreshSettings();
    }
    link.port.waitSeconds(2);
    engine_.clearStatus(screen);
}

void Resets::systemReset(Screen& screen, const char* /*direction*/) {
    engine_.showStatus(screen, "System reset ......");
    engine_.link().port.pulseSwitchReset();
    engine_.clearStatus(screen);

    Console& console = engine_.console();
    console.setBackColor(0);
    console.setTextColor(7);
    console.clearScreen();
    console.setCursorShape(CursorUnderline);
    // The switch is running now: main must not pulse it again on the way out.
    throw ProgramExit{0, true};
}

}  // namespace morvale
