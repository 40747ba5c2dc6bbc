// morvale --apply of one port's flow control on a simulated 24-port switch
// whose EEPROMs take 5 ms a write, paced on a virtual clock as the ppdev
// port paces its accesses: the CPU time of the whole apply, its time on the
// clock against --show's on the same switch (the probe with its mandated
// waits, the reads, the release pulse) plus the writes at the write-cycle
// time, and the writes it made.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/ApplyCommand.h"
#include "app/Morvale.h"
#include "app/ShowCommand.h"
#include "platform/Clock.h"
#include "platform/MemoryConsole.h"
#include "platform/PacedPort.h"
#include "sim/SimSwitch.h"

namespace {

using namespace morvale;

constexpr uint32_t WriteCycleUs = 5000;

SimState switchUnderTest() {
    SimState state = factoryFreshSwitch(24);
    state.writeCycleUs = WriteCycleUs;
    return state;
}

uint64_t writesOf(const SimSwitch& sim) {
    uint64_t n = 0;
    for (uint64_t w : sim.state().byteWrites) n += w;
    return n;
}

struct Run {
    uint64_t ms = 0, writes = 0;
    int status = 0;
};

// One command on a fresh switch; its time on the clock and its byte writes.
template <typename Command>
Run runOnce(Command command) {
    VirtualClock clock;
    SimSwitch sim(switchUnderTest(), clock);
    PacedPort port(sim, clock);
    MemoryConsole console;
    std::ostringstream errors, out;
    Morvale app(port, clock, console, errors);
    const uint64_t start = clock.nowMs();
    Run run;
    run.status = command(app, out, errors);
    run.ms = clock.nowMs() - start;
    run.writes = writesOf(sim);
    return run;
}

void BM_ApplyOnePortFlag24Ports(benchmark::State& state) {
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("morvale-bench-" + std::to_string(::getpid()) + ".json");
    std::ofstream(file) << R"({"ports": [{"port": 20, "flow_control": true}]})";
    CommandLine line;
    line.applyFile = file.string();
    const auto apply = [&](Morvale& app, std::ostream& out, std::ostream& errors) {
        ApplyCommand command(line, out, errors);
        return command.prepare() ? command.run(app) : 1;
    };
    Run applied;
    for (auto _ : state) applied = runOnce(apply);
    std::filesystem::remove(file);

    const Run shown = runOnce([](Morvale& app, std::ostream& out, std::ostream& errors) {
        return showConfiguration(app, 0x378, ShowFormat::Text, out, errors);
    });
    if (applied.status != 0 || shown.status != 0) state.SkipWithError("a command failed");
    // The probe's writes are --show's; the apply's own: the flag's byte and chip 2's checksum.
    const uint64_t own = applied.writes - shown.writes;
    if (own != 2) state.SkipWithError("the apply wrote other than one byte and one checksum");
    const uint64_t budgetMs = shown.ms + own * WriteCycleUs / 1000 + 50;
    if (applied.ms > budgetMs) state.SkipWithError("the apply took longer on the clock than its budget");
    state.counters["apply_clock_ms"] = static_cast<double>(applied.ms);
    state.counters["show_clock_ms"] = static_cast<double>(shown.ms);
    state.counters["own_writes"] = static_cast<double>(own);
    state.counters["budget_ms"] = static_cast<double>(budgetMs);
}
BENCHMARK(BM_ApplyOnePortFlag24Ports)->Unit(benchmark::kMillisecond);

}  // namespace
