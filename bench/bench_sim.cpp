// Cost of the simulated switch: single register accesses, one EEPROM byte
// through the protocol, and the start-up probe of a 24-port switch.
#include <benchmark/benchmark.h>

#include <sstream>

#include "access/SwitchLink.h"
#include "app/Morvale.h"
#include "platform/Clock.h"
#include "platform/MemoryConsole.h"
#include "sim/SimSwitch.h"

namespace {

using namespace morvale;

// A data-register write that moves bus 0's clock, so every access is decoded.
void BM_SimDataWrite(benchmark::State& state) {
    VirtualClock clock;
    SimSwitch sim(factoryFreshSwitch(24), clock);
    uint8_t value = 0xFD;
    for (auto _ : state) {
        sim.write(0x378, value);
        value ^= 0x02;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SimDataWrite);

void BM_SimStatusRead(benchmark::State& state) {
    VirtualClock clock;
    SimSwitch sim(factoryFreshSwitch(24), clock);
    for (auto _ : state) benchmark::DoNotOptimize(sim.read(0x379));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SimStatusRead);

// One random read: about 150 register accesses.
void BM_SimEepromReadByte(benchmark::State& state) {
    VirtualClock clock;
    SimSwitch sim(factoryFreshSwitch(24), clock);
    SwitchLink link(sim, clock);
    link.port.selectBus(1);
    uint8_t address = 0;
    for (auto _ : state) benchmark::DoNotOptimize(link.bus.eepromReadByte(EepromAddress(address++)));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SimEepromReadByte);

// The whole start-up probe of a 24-port switch: cable test, version, chip
// count and the load of all three chips' EEPROMs.
void BM_Probe24Ports(benchmark::State& state) {
    uint64_t accesses = 0;
    for (auto _ : state) {
        state.PauseTiming();
        VirtualClock clock;
        SimSwitch sim(factoryFreshSwitch(24), clock);
        MemoryConsole console;
        std::ostringstream errors;
        Morvale app(sim, clock, console, errors);
        state.ResumeTiming();
        if (!app.startLink(0x378, nullptr)) state.SkipWithError("probe failed");
        state.PauseTiming();
        const SimState after = sim.state();
        accesses = after.portReads + after.portWrites;
        state.ResumeTiming();
    }
    state.counters["register_accesses"] = static_cast<double>(accesses);
}
BENCHMARK(BM_Probe24Ports)->Unit(benchmark::kMillisecond);

}  // namespace
