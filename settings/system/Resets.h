#pragma once
#include <functional>

#include "access/EepromWriter.h"
#include "settings/VlanStore.h"
#include "settings/ports/PortSettings.h"
#include "settings/vlan/VlanSettings.h"
#include "ui/ScreenEngine.h"

namespace morvale {

// The Yes buttons of the Factory Reset and System Reset screens.
class Resets {
public:
    Resets(ScreenEngine& engine, EepromWriter& writer, VlanStore& vlanStore, VlanSettings& vlans, PortSettings& ports)
        : engine_(engine), writer_(writer), vlanStore_(vlanStore), vlans_(vlans), ports_(ports) {}

    void factoryReset(Screen& screen, const char* direction);
    // Releases the switch and ends the program with status 0 (throws ProgramExit).
    [[noreturn]] void systemReset(Screen& screen, const char* direction);

private:
    ScreenEngine& engine_;
    EepromWriter& writer_;
    VlanStore& vlanStore_;
    VlanSettings& vlans_;
    PortSettings& ports_;
};

}  // namespace morvale
