// The whole utility on a simulated switch of a random model, driven by
// random key bytes, with random write-protected ranges. After every run:
// no write reached the last cell of row 25 (the screen never scrolls), no
// EEPROM transaction happened while the switch was running, and every
// EEPROM byte that changed belongs to some screen (unless Factory Reset
// ran, which rewrites everything), and the line timing never broke.
//
// Input: byte 0 picks the model (bits 0-1), the VLAN EEPROM (bit 2) and
// the Full Duplex setting (bit 3); byte 1 bits 0-1 give the number of
// write-protected ranges, each taking two bytes (bus in bits 0-1 and
// length in bits 2-7 of the first, the first address in the second); the
// rest are key bytes.
#include <algorithm>
#include <cstdio>
#include <sstream>

#include "access/DefaultsFile.h"
#include "app/Morvale.h"
#include "fuzz/FuzzFiles.h"
#include "platform/Clock.h"
#include "platform/MemoryConsole.h"
#include "platform/PacedPort.h"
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
    if (size < 2 || size > 4096) return 0;
    fuzzing::workDir();
    std::remove(VlanFileName);
    std::remove(DefaultsFileName);

    static const int portsByModel[] = {8, 16, 24, 24};
    const int ports = portsByModel[data[0] & 3];
    const bool vlanEeprom = data[0] & 0x04;
    const bool fullDuplex = !(data[0] & 0x08);
    SimState initial = factoryFreshSwitch(ports, vlanEeprom, fullDuplex);
    size_t next = 2;
    for (int range = 0; range < (data[1] & 3) && next + 1 < size; ++range, next += 2) {
        const uint8_t bus = data[next] & 3;
        const uint8_t first = data[next + 1];
        const uint8_t last = static_cast<uint8_t>(std::min(0xFF, first + (data[next] >> 2)));
        initial.writeProtect.push_back({bus, first, last});
    }

    VirtualClock clock;
    SimSwitch sim(initial, clock);
    PacedPort port(sim, clock);
    MemoryConsole console;
    std::ostringstream errors;
    bool leftMainMenu = false, probeFailed = false;
    const bool cableTestBlocked = std::any_of(initial.writeProtect.begin(), initial.writeProtect.end(),
                                              [](const WriteProtect& w) { return w.bus == 0 && w.first <= 0xF8 && w.last >= 0xF8; });
    {
        Morvale app(port, clock, console, errors);
        for (size_t i = next; i < size; ++i) console.pushKey(data[i]);
        try {
            if (!app.startLink(0x378, nullptr)) {
                // Only a protected scratch byte of the cable test fails the
                // probe of a fresh switch; the reset line is given back.
                if (!cableTestBlocked) __builtin_trap();
                probeFailed = true;
            } else {
                app.setupScreens();
                app.engine.runScreen(app.catalogue.mainMenu);
                app.finish();
                leftMainMenu = true;
            }
        } catch (const KeysExhausted&) {
        } catch (const ProgramExit& exit) {
            if (exit.status != 0 || !exit.switchReleased) __builtin_trap();
            leftMainMenu = true;  // System Reset released the switch
        }
    }

    if (console.lastCellWritten()) __builtin_trap();
    if (!fuzzing::screenIsPrintable(console)) __builtin_trap();
    const SimState after = sim.state();
    if (after.runningAccesses != 0) __builtin_trap();
    if (after.abortedTransactions != 0) __builtin_trap();  // every byte operation completes
    if (after.protocolViolations != 0) __builtin_trap();   // the line timing holds on every path
    if (leftMainMenu && after.resetLine != 1) __builtin_trap();  // the switch is released on the way out
    if (probeFailed && after.resetLine != initial.resetLine) __builtin_trap();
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
