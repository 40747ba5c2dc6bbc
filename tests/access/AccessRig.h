#pragma once
// Helpers of the switch-access tests: the port lines and protocol on a
// simulated switch, and the bus trace read back as EEPROM operations.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "access/SwitchLink.h"
#include "platform/Clock.h"
#include "platform/PacedPort.h"
#include "sim/SimSwitch.h"

namespace morvale::testing {

// The program's port lines and two-wire protocol on a simulated switch,
// without the rest of the utility, on a paced port.
struct LinkBench {
    explicit LinkBench(SimState state) : sim(std::move(state), clock), port(sim, clock), link(port, clock) {}

    VirtualClock clock;
    SimSwitch sim;
    PacedPort port;
    SwitchLink link;
};

// One EEPROM byte operation as the bus trace shows it.
struct BusOp {
    bool write;
    uint8_t address;
    uint8_t value;
    bool operator==(const BusOp&) const = default;
};

// Reads a bus trace as byte writes (START, device, address, value, STOP) and
// random reads (START, device, address, START, device + 1, byte); the
// acknowledge polls between them are skipped.
inline std::vector<BusOp> busOps(const std::vector<BusEvent>& t, uint8_t device) {
    using E = BusEvent;
    std::vector<BusOp> ops;
    for (size_t i = 0; i + 3 < t.size(); ++i) {
        if (t[i].kind != E::Start || t[i + 1].kind != E::ByteSent || t[i + 1].value != device ||
            t[i + 2].kind != E::ByteSent)
            continue;
        const uint8_t address = t[i + 2].value;
        if (t[i + 3].kind == E::ByteSent && i + 4 < t.size() && t[i + 4].kind == E::Stop)
            ops.push_back({true, address, t[i + 3].value});
        else if (t[i + 3].kind == E::Start && i + 5 < t.size() && t[i + 4].kind == E::ByteSent &&
                 t[i + 4].value == device + 1 && t[i + 5].kind == E::ByteReceived)
            ops.push_back({false, address, t[i + 5].value});
    }
    return ops;
}

// One chip's traffic of an APPLY: the bytes written before the checksum,
// and what was read back after the checksum update (the reads that renew
// the checksum and, where the update got that far, those that verify it
// left out) together with whatever followed on the bus.
struct ApplyTraffic {
    std::vector<uint8_t> written;   // word addresses, in order
    std::vector<uint8_t> readBack;  // word addresses of the reads, in order
    bool checksumVerified = false;  // the verification read this chip
};

inline ApplyTraffic applyTraffic(const std::vector<BusOp>& ops) {
    constexpr uint8_t ChecksumAt = 0x5E;
    ApplyTraffic traffic;
    size_t i = 0;
    for (; i < ops.size() && !(ops[i].write && ops[i].address == ChecksumAt); ++i)
        if (ops[i].write) traffic.written.push_back(ops[i].address);
    ++i;  // the checksum's own write
    bool verification = i + ChecksumAt < ops.size();
    for (size_t k = 0; verification && k <= ChecksumAt; ++k)
        verification = !ops[i + k].write && ops[i + k].address == k;
    if (verification) {
        traffic.checksumVerified = true;
        i += ChecksumAt + 1;
    }
    for (; i < ops.size(); ++i)
        if (!ops[i].write) traffic.readBack.push_back(ops[i].address);
    return traffic;
}

// The addresses `first` to `last`, then `more`.
inline std::vector<uint8_t> addresses(unsigned first, unsigned last, std::initializer_list<uint8_t> more = {}) {
    std::vector<uint8_t> out;
    for (unsigned a = first; a <= last; ++a) out.push_back(static_cast<uint8_t>(a));
    out.insert(out.end(), more);
    return out;
}

inline size_t countWrites(const std::vector<BusOp>& ops, uint8_t address) {
    size_t n = 0;
    for (const BusOp& op : ops) n += op.write && op.address == address;
    return n;
}

inline std::string describeEvents(const std::vector<BusEvent>& events) {
    std::string out;
    for (const BusEvent& e : events) {
        char buf[32];
        switch (e.kind) {
            case BusEvent::Start: out += "START "; break;
            case BusEvent::Stop: out += "STOP "; break;
            case BusEvent::ByteSent:
                std::snprintf(buf, sizeof buf, "%02X%s ", e.value, e.acked ? "+" : "-");
                out += buf;
                break;
            case BusEvent::ByteReceived:
                std::snprintf(buf, sizeof buf, "<%02X ", e.value);
                out += buf;
                break;
        }
    }
    return out;
}

}  // namespace morvale::testing
