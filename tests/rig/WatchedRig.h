#pragma once
// The whole utility on a switch that notes, for every bus event it decodes,
// the register access that completed it, and raises signals at chosen
// accesses: where a line fault or a signal is to strike an operation.
#include <array>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "platform/Termination.h"
#include "rig/Rig.h"

namespace morvale::testing {

using Eeproms = std::array<std::optional<Eeprom>, 4>;

// Struck or not, the operations keep the line timing.
struct WatchedRig : Rig {
    explicit WatchedRig(const SwitchSetup& setup, std::chrono::nanoseconds spacing = PpdevPort::AccessSpacing)
        : Rig(setup, spacing), base_(sim.state().portBase) {
        port.afterAccess = [this](uint16_t address) { after(address); };
    }
    Eeproms eeproms() const { return sim.state().buses; }

    // A byte operation on a bus and the access that completed it.
    struct TimedOp {
        BusOp op;
        uint64_t at;
    };
    // The byte writes and random reads on `bus` since tracing began (it must
    // have been on since the rig was built).
    std::vector<TimedOp> timedOps(int bus) const {
        const BusTrace t = trace(bus);
        const std::vector<BusOp> ops = t.ops();
        const std::vector<size_t> ends = t.opEnds();
        std::vector<TimedOp> timed;
        for (size_t i = 0; i < ops.size(); ++i) timed.push_back({ops[i], eventAt[bus][ends[i]]});
        return timed;
    }

    uint64_t accesses = 0;  // accesses to the switch's registers, counted as its counters count them
    std::array<std::vector<uint64_t>, 4> eventAt;  // per bus: the access that completed each traced event
    std::vector<std::pair<uint64_t, int>> signals;  // (access, signal) to raise

private:
    void after(uint16_t address) {
        if (address < base_ || address > base_ + 2) return;
        ++accesses;
        for (int b = 0; b < 4; ++b)
            while (eventAt[b].size() < sim.trace(b).size()) eventAt[b].push_back(accesses);
        for (const auto& [at, signal] : signals)
            if (at == accesses) std::raise(signal);
    }

    uint16_t base_;
};

// The termination signals' handlers, installed for one test and put back.
class HandlersInstalled {
public:
    HandlersInstalled() {
        for (size_t i = 0; i < Signals.size(); ++i) sigaction(Signals[i], nullptr, &saved_[i]);
        TerminationSignals::install();
    }
    ~HandlersInstalled() {
        for (size_t i = 0; i < Signals.size(); ++i) sigaction(Signals[i], &saved_[i], nullptr);
        TerminationSignals::clear();
    }

private:
    static constexpr std::array<int, 3> Signals = {SIGINT, SIGTERM, SIGHUP};
    std::array<struct sigaction, 3> saved_{};
};

// The two ways a line dies mid-operation: the cable pulled (every line
// floats) and SDA held low; each strikes after a given register access.
struct LineFault {
    const char* name;
    SwitchSetup& (SwitchSetup::*strikeAfter)(uint64_t);
};
inline constexpr std::array<LineFault, 2> LineFaults = {{{"cable pulled", &SwitchSetup::cablePulledAfter},
                                                         {"SDA held low", &SwitchSetup::sdaLowAfter}}};

}  // namespace morvale::testing
