#pragma once
#include <functional>

#include "access/ImageWriteBack.h"
#include "access/SwitchLink.h"
#include "settings/VlanStore.h"
#include "settings/ports/PortSettings.h"
#include "ui/ScreenEngine.h"

namespace morvale {

// The Yes buttons of the Factory Reset and System Reset screens.
class Resets {
public:
    Resets(ScreenEngine& engine, SwitchLink& link, ImageWriteBack& writeBack, VlanStore& vlanStore, PortSettings& ports)
        : engine_(engine), link_(link), writeBack_(writeBack), vlanStore_(vlanStore), ports_(ports) {}

    void factoryReset(Screen& screen, const char* direction);
    // Releases the switch and ends the program with status 0 (throws ProgramExit).
    [[noreturn]] void systemReset(Screen& screen, const char* direction);

private:
    ScreenEngine& engine_;
    SwitchLink& link_;
    ImageWriteBack& writeBack_;
    VlanStore& vlanStore_;
    PortSettings& ports_;
};

}  // namespace morvale
