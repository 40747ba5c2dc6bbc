#pragma once
// What a two-wire bus did, read from the simulated switch's trace of it.
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "sim/SimSwitch.h"

namespace morvale::testing {

// The device address of the EEPROM on a bus.
constexpr uint8_t deviceOn(int bus) { return static_cast<uint8_t>(0xA0 + 2 * bus); }

// One EEPROM byte operation as the bus trace shows it.
struct BusOp {
    bool write;
    uint8_t address;
    uint8_t value;
    bool operator==(const BusOp&) const = default;
};

// The transactions a bus trace holds for one device:
//  - byte writes: START, device, word address, value, STOP;
//  - random reads: START, device, word address, START, device + 1, byte;
//  - transactions begun with a word address that are neither;
//  - with no device there, the refused device address: a write is START,
//    device, STOP right after an earlier STOP (its acknowledge polls then
//    repeat START, device), a read START, device, START, device + 1.
// The acknowledge polls between operations are passed over.
class BusTrace {
public:
    BusTrace(std::vector<BusEvent> events, uint8_t device) : events_(std::move(events)) {
        using E = BusEvent;
        const auto& t = events_;
        const auto is = [&](size_t i, E::Kind kind) { return i < t.size() && t[i].kind == kind; };
        const auto sent = [&](size_t i, uint8_t value) { return is(i, E::ByteSent) && t[i].value == value; };
        for (size_t i = 0; i + 2 < t.size(); ++i) {
            if (!is(i, E::Start) || !sent(i + 1, device)) continue;
            if (is(i + 2, E::ByteSent)) {
                const uint8_t address = t[i + 2].value;
                if (is(i + 3, E::ByteSent) && is(i + 4, E::Stop))
                    transactions_.push_back({Kind::Write, address, t[i + 3].value, i + 4});
                else if (is(i + 3, E::Start) && sent(i + 4, uint8_t(device + 1)) && is(i + 5, E::ByteReceived))
                    transactions_.push_back({Kind::Read, address, t[i + 5].value, i + 5});
                else
                    transactions_.push_back({Kind::Begun, address, 0, i + 2});
                continue;
            }
            const bool fresh = i == 0 || t[i - 1].kind == E::Stop;
            if (!fresh || t[i + 1].acked) continue;
            if (is(i + 2, E::Stop))
                transactions_.push_back({Kind::RefusedWrite, 0, 0, i + 2});
            else if (is(i + 2, E::Start) && sent(i + 3, uint8_t(device + 1)) && !t[i + 3].acked)
                transactions_.push_back({Kind::RefusedRead, 0, 0, i + 3});
        }
    }

    // The byte writes and random reads, in order.
    std::vector<BusOp> ops() const {
        std::vector<BusOp> ops;
        for (const Transaction& x : transactions_)
            if (x.kind == Kind::Write || x.kind == Kind::Read)
                ops.push_back({x.kind == Kind::Write, x.address, x.value});
        return ops;
    }
    size_t writesTo(uint8_t address) const { return count(Kind::Write, &address); }
    size_t reads() const { return count(Kind::Read); }
    // The word addresses of the byte writes, in order.
    std::vector<uint8_t> addressesWritten() const {
        std::vector<uint8_t> addresses;
        for (const Transaction& x : transactions_)
            if (x.kind == Kind::Write) addresses.push_back(x.address);
        return addresses;
    }
    // The word address of every transaction that sent one, whole or not.
    std::vector<uint8_t> addressesSent() const {
        std::vector<uint8_t> addresses;
        for (const Transaction& x : transactions_)
            if (x.kind == Kind::Write || x.kind == Kind::Read || x.kind == Kind::Begun) addresses.push_back(x.address);
        return addresses;
    }
    // Where in the trace the last event of each byte write and random read
    // stands (the STOP of a write, the byte of a read), in the order of ops().
    std::vector<size_t> opEnds() const {
        std::vector<size_t> ends;
        for (const Transaction& x : transactions_)
            if (x.kind == Kind::Write || x.kind == Kind::Read) ends.push_back(x.end);
        return ends;
    }
    // Where in the trace the STOP of each byte write stands.
    std::vector<size_t> writeStops() const {
        std::vector<size_t> stops;
        for (const Transaction& x : transactions_)
            if (x.kind == Kind::Write) stops.push_back(x.end);
        return stops;
    }
    // Writes and reads sent while no device answered.
    size_t refusedWrites() const { return count(Kind::RefusedWrite); }
    size_t refusedReads() const { return count(Kind::RefusedRead); }

    const std::vector<BusEvent>& events() const { return events_; }

private:
    enum class Kind { Write, Read, Begun, RefusedWrite, RefusedRead };
    struct Transaction {
        Kind kind;
        uint8_t address;
        uint8_t value;
        size_t end;  // index of its last event
    };
    size_t count(Kind kind, const uint8_t* address = nullptr) const {
        size_t n = 0;
        for (const Transaction& x : transactions_) n += x.kind == kind && (!address || x.address == *address);
        return n;
    }

    std::vector<BusEvent> events_;
    std::vector<Transaction> transactions_;
};

// One chip's traffic of an APPLY, from its byte operations: the bytes
// written before the checksum, and what was read back after the checksum
// update (the reads that renew the checksum and, where the update got that
// far, those that verify it left out) together with whatever followed on
// the bus.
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

// A trace as text ("START A4+ 5D+ START A5+ <A1 STOP"), for comparing sequences.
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
