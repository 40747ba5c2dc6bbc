#include "settings/system/Resets.h"

#include "platform/Termination.h"

namespace morvale {

void Resets::factoryReset(Screen& screen, const char* /*direction*/) {
    engine_.showStatus(screen, "Factory reset ......");
    // The switch and the VLAN store are rewritten together; a signal waits
    // for the end and then leaves without the outcome. A store that could
    // not be emptied is a failed reset: its VLANs would not be what the
    // default masks implement.
    const uint8_t failed = TerminationSignals::runUninterrupted([&]() -> uint8_t {
        const uint8_t differs = writeBack_.writeDefaultsToSwitch();  // 0 = every byte read back equal
        if (differs != 0) return differs;
        return vlanStore_.writeVlanStore(nullptr, -1) ? 0 : 1;
    });

    for (size_t row = 0; row < 16; ++row) vlanStore_.VlanTable[row].fill(0);

    if (failed != 0) {
        engine_.showStatus(screen, "Factory reset fail !");
    } else {
        engine_.showStatus(screen, "OK !");
        ports_.resetPages();
        engine_.fillScreens();
    }
    engine_.waitSeconds(2);
    engine_.clearStatus(screen);
}

void Resets::systemReset(Screen& screen, const char* /*direction*/) {
    engine_.showStatus(screen, "System reset ......");
    link_.port.pulseSwitchReset();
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
