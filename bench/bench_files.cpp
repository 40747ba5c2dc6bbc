// Cost of keeping the simulated switch's state file: the check made at every
// wait when nothing changed, and a write of the whole file (flushed to the
// disk) when something did.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/Clock.h"
#include "sim/SimStateFile.h"
#include "sim/SimSwitch.h"

namespace {

using namespace morvale;

// A state file of its own in the temporary folder, removed afterwards.
struct BenchFile {
    BenchFile() : path((std::filesystem::temp_directory_path() / ("morvale-bench-" + std::to_string(::getpid()) + ".sim")).string()) {}
    ~BenchFile() { std::filesystem::remove(path); }
    std::string path;
};

void BM_StateFileKeepUnchanged(benchmark::State& state) {
    BenchFile f;
    SimStateFile file;
    std::string error;
    if (!file.open(f.path, error)) state.SkipWithError(error.c_str());
    VirtualClock clock;
    SimSwitch sim(file.loaded(), clock);
    for (auto _ : state) benchmark::DoNotOptimize(file.keep(sim.state(), error));
}
BENCHMARK(BM_StateFileKeepUnchanged);

void BM_StateFileWrite(benchmark::State& state) {
    BenchFile f;
    SimStateFile file;
    std::string error;
    if (!file.open(f.path, error)) state.SkipWithError(error.c_str());
    SimState s = file.loaded();
    for (auto _ : state) {
        ++s.resetReleases;  // a change, so that every keep writes
        if (!file.keep(s, error)) state.SkipWithError(error.c_str());
    }
}
BENCHMARK(BM_StateFileWrite)->Unit(benchmark::kMillisecond);

}  // namespace
