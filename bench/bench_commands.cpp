// morvale --show and --backup on a simulated 24-port switch (as --simulate
// runs them, on a clock whose waits take no time): the work beyond the
// mandated waits, the waits by the clock, and the register accesses,
// counted part by part against the command's own.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>

#include "app/BackupCommand.h"
#include "app/Morvale.h"
#include "app/ShowCommand.h"
#include "platform/Clock.h"
#include "platform/MemoryConsole.h"
#include "sim/SimSwitch.h"

namespace {

using namespace morvale;

uint64_t accessesOf(const SimSwitch& sim) {
    const SimState s = sim.state();
    return s.portReads + s.portWrites;
}

// The accesses of start-up's probe (with the read that proves its load),
// the Full Duplex sense, the VLAN store's presence check and read, the read
// that shows the switch still answered after it, and the release pulse,
// each made on its own.
struct Parts {
    uint64_t probe = 0, sense = 0, vlanStore = 0, stillAnswered = 0, release = 0;
    uint64_t total() const { return probe + sense + vlanStore + stillAnswered + release; }
};

Parts partsOf24Ports() {
    VirtualClock clock;
    SimSwitch sim(factoryFreshSwitch(24), clock);
    MemoryConsole console;
    std::ostringstream errors;
    Morvale app(sim, clock, console, errors);
    Parts parts;
    uint64_t before = 0;
    const auto step = [&](uint64_t& part) {
        part = accessesOf(sim) - before;
        before = accessesOf(sim);
    };
    app.probeLink(0x378);
    step(parts.probe);
    app.link.port.readAuxStatus();
    step(parts.sense);
    layout::VlanStoreEntries entries{};
    app.vlanStore.readVlanStore(entries);
    step(parts.vlanStore);
    app.link.stillAnswers();
    step(parts.stillAnswered);
    app.link.port.pulseSwitchReset();
    step(parts.release);
    return parts;
}

// Runs `command` on a fresh simulated 24-port switch at every iteration,
// timing only the command; then checks that its register accesses are
// exactly those of the parts (the Full Duplex sense only when `senseRead`)
// and notes them, part by part, with the time the waits took on the clock.
void runCommand(benchmark::State& state, const std::function<int(Morvale&, std::ostream&, std::ostream&)>& command,
                bool senseRead) {
    uint64_t accesses = 0, waitedMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        VirtualClock clock;
        SimSwitch sim(factoryFreshSwitch(24), clock);
        MemoryConsole console;
        std::ostringstream errors, out;
        Morvale app(sim, clock, console, errors);
        const uint64_t startMs = clock.nowMs();
        state.ResumeTiming();
        if (command(app, out, errors) != 0) state.SkipWithError("the command failed");
        state.PauseTiming();
        accesses = accessesOf(sim);
        waitedMs = clock.nowMs() - startMs;
        state.ResumeTiming();
    }
    const Parts parts = partsOf24Ports();
    if (accesses != parts.total() - (senseRead ? 0 : parts.sense))
        state.SkipWithError("the command made other register accesses than its parts");
    state.counters["register_accesses"] = static_cast<double>(accesses);
    state.counters["probe"] = static_cast<double>(parts.probe);
    if (senseRead) state.counters["sense"] = static_cast<double>(parts.sense);
    state.counters["vlan_store"] = static_cast<double>(parts.vlanStore);
    state.counters["still_answered"] = static_cast<double>(parts.stillAnswered);
    state.counters["release_pulse"] = static_cast<double>(parts.release);
    state.counters["waited_ms"] = static_cast<double>(waitedMs);
}

void BM_Show24Ports(benchmark::State& state) {
    runCommand(
        state,
        [](Morvale& app, std::ostream& out, std::ostream& errors) {
            return showConfiguration(app, 0x378, ShowFormat::Text, out, errors);
        },
        true);
}
BENCHMARK(BM_Show24Ports)->Unit(benchmark::kMillisecond);

// --backup reads what --show reads but the Full Duplex sense, and writes its
// file (flushed to the disk, then renamed over the last run's).
void BM_Backup24Ports(benchmark::State& state) {
    const std::string path =
        (std::filesystem::temp_directory_path() / ("morvale-bench-" + std::to_string(::getpid()) + ".bak")).string();
    runCommand(
        state,
        [&path](Morvale& app, std::ostream& out, std::ostream& errors) {
            BackupCommand backup(path, true, 0x378, std::nullopt, out, errors);
            return backup.prepare() ? backup.run(app) : 1;
        },
        false);
    std::filesystem::remove(path);
}
BENCHMARK(BM_Backup24Ports)->Unit(benchmark::kMillisecond);

}  // namespace
