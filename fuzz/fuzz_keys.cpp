// The whole utility on a simulated switch of a random model, driven by
// random key bytes. After every run: no write reached the last cell of row
// 25, no EEPROM transaction happened while the switch was running, and every
// EEPROM byte that changed belongs to some screen (unless Factory Reset ran,
// which rewrites everything).
#include <algorithm>
#include <cstdio>
#include <sstream>

#include "access/Morvale.h"
#include "fuzz/FuzzFiles.h"
#include "platform/Clock.h"
#include "platform/MemoryConsole.h"
#include "platform/Termination.h"
#include "sim/SimSwitch.h"

using namespace morvale;

namespace {

bool chipByteOwned(int address) {
    return address <= 0x02 || (address >= 0x20 && address <= 0x4F) || address >= 0x5E;
}
bool vlanByteOwned(int address) { return address <= 0x3F || address == 0xAA; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3 || size > 4096) return 0;
    fuzzing::workDir();
    std::remove(VlanFileName);

    static const int portsByModel[] = {8, 16, 24};
    const int ports = portsByModel[data[0] % 3];
    const bool vlanEeprom = data[0] & 0x04;
    const bool fullDuplex = !(data[0] & 0x08);
    SimState initial = factoryFreshSwitch(ports, vlanEeprom, fullDuplex);
    if (data[1] & 0x80) {  // one write-protected range on a random bus
        uint8_t bus = data[1] & 3;
        uint8_t first = static_cast<uint8_t>(data[2] & 0xF0);
        initial.writeProtect.push_back({bus, first, static_cast<uint8_t>(first | 0x0F)});
    }

    SimSwitch sim(initial);
    VirtualClock clock;
    MemoryConsole console;
    std::ostringstream errors;
    {
        Morvale app(sim, clock, console, errors);
        for (size_t i = 3; i < size; ++i) console.pushKey(data[i]);
        try {
            if (app.startLink(0x378, nullptr)) {
                app.setupScreens();
                app.engine.runScreen(app.catalogue.mainMenu);
            }
        } catch (const KeysExhausted&) {
        } catch (const ProgramExit&) {
        }
    }

    if (console.lastCellWritten()) __builtin_trap();
    const SimState after = sim.state();
    if (after.runningAccesses != 0) __builtin_trap();
    const auto& messages = console.statusMessages();
    bool factoryReset = std::find(messages.begin(), messages.end(), "Factory reset ......") != messages.end();
    if (!factoryReset) {
        for (int bus = 0; bus < 4; ++bus) {
            if (!initial.buses[bus]) continue;
            const bool isVlanEeprom = bus == 3 && ports < 32;
            for (int a = 0; a < 256; ++a) {
                if ((*initial.buses[bus])[a] == (*after.buses[bus])[a]) continue;
                if (isVlanEeprom ? !vlanByteOwned(a) : !chipByteOwned(a)) __builtin_trap();
            }
        }
    }
    return 0;
}
