// The port lines, bus selection, the seconds wait and the two-wire protocol
// on the simulated switch.
#include <gtest/gtest.h>

#include "rig/Rig.h"

namespace morvale::testing {
namespace {

using E = BusEvent;

SimState patterned() {
    SimState s = SwitchSetup().state();
    for (int b = 0; b < 4; ++b)
        for (int i = 0; i < 256; ++i) (*s.buses[b])[i] = static_cast<uint8_t>(i * 13 + b * 29 + 1);
    s.writeBusyPolls = 0;
    return s;
}

TEST(PortLines, SelectBusSetsTheComplementedBusNumberAndKeepsTheOtherControlBits) {
    // Whichever bus was selected before, bus b leaves bits 1..0 at ~b.
    for (int before = 0; before < 4; ++before) {
        for (int bus = 0; bus < 4; ++bus) {
            SCOPED_TRACE("from bus " + std::to_string(before) + " to bus " + std::to_string(bus));
            LinkBench b(SwitchSetup().state());
            b.sim.write(0x37A, 0xF4);  // reset bit and upper bits set, bus bits 00
            b.link.port.selectBus(static_cast<uint8_t>(before));
            const uint8_t data = b.sim.read(0x378);
            EXPECT_EQ(b.link.port.selectBus(static_cast<uint8_t>(bus)), 1);
            const uint8_t control = b.sim.read(0x37A);
            EXPECT_EQ(control & 3, (~bus) & 3);
            EXPECT_EQ(control & 0xFC, 0xF4);
            EXPECT_EQ(b.link.port.currentBus(), bus);
            EXPECT_EQ(b.sim.read(0x378), data) << "selecting a bus changes no data line";
        }
    }
}

TEST(PortLines, EachPrimitiveChangesOnlyItsOwnLineOfTheCurrentBus) {
    struct Case {
        const char* name;
        void (ParallelPort::*primitive)();
        int bus;
        uint8_t before;
        uint8_t after;
    };
    const Case cases[] = {
        {"setDataLow on bus 2 clears bit 4 only", &ParallelPort::setDataLow, 2, 0xFF, 0xEF},
        {"setDataLow on bus 2 from a mixed latch", &ParallelPort::setDataLow, 2, 0x5A | 0x10, 0x4A},
        {"setClockLow on bus 0", &ParallelPort::setClockLow, 0, 0xFF, 0xFD},
        {"setDataHigh on bus 3", &ParallelPort::setDataHigh, 3, 0x00, 0x40},
        {"setClockHigh on bus 1", &ParallelPort::setClockHigh, 1, 0x00, 0x08},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LinkBench b(SwitchSetup().state());
        ParallelPort& port = b.link.port;
        // Bring the latch to `before` through the primitives themselves.
        for (int bus = 0; bus < 4; ++bus) {
            port.selectBus(static_cast<uint8_t>(bus));
            (c.before >> (2 * bus)) & 1 ? port.setDataHigh() : port.setDataLow();
            (c.before >> (2 * bus + 1)) & 1 ? port.setClockHigh() : port.setClockLow();
        }
        ASSERT_EQ(b.sim.read(0x378), c.before);
        port.selectBus(static_cast<uint8_t>(c.bus));
        (port.*c.primitive)();
        EXPECT_EQ(b.sim.read(0x378), c.after);
        EXPECT_EQ(port.dataLatch(), c.after);
    }
}

TEST(PortLines, SetPortBaseAcceptsTheFourBasesOnly) {
    LinkBench b(SwitchSetup().portBase(0x3BC).state());
    ParallelPort& port = b.link.port;
    EXPECT_EQ(port.portBase(), 0x378);
    for (uint16_t base : {0x278, 0x2BC, 0x378, 0x3BC}) {
        EXPECT_EQ(port.setPortBase(base), 1);
        EXPECT_EQ(port.portBase(), base);
    }
    for (uint16_t base : {0x3F8, 0x379, 0x000, 0xFFFF}) {
        EXPECT_EQ(port.setPortBase(base), 0) << std::hex << base;
        EXPECT_EQ(port.portBase(), 0x3BC) << "a refused base keeps the old addresses";
    }
    // The lines now reach the switch on 0x3BC: data at the base, control at base + 2.
    port.selectBus(2);
    port.setClockLow();
    EXPECT_EQ(b.sim.read(0x3BC), 0xDF);
    EXPECT_EQ(b.sim.read(0x3BE) & 3, 1);
}

TEST(PortLines, StatusInputsGiveModelCodeAndFullDuplexSense) {
    for (uint8_t code = 0; code < 4; ++code) {
        for (uint8_t sense = 0; sense < 2; ++sense) {
            SimState s = SwitchSetup().state();
            s.modelCode = code;
            s.fullDuplexSense = sense;
            LinkBench b(s);
            EXPECT_EQ(b.link.port.readModelCode(), code);
            EXPECT_EQ(b.link.port.readAuxStatus(), sense);
        }
    }
}

TEST(PortLines, ResetPulseHoldsTheSwitchForOneSecondThenReleasesIt) {
    SimState s = SwitchSetup().state();
    s.resetLine = 0;
    LinkBench b(s);
    const uint64_t start = b.clock.nowMs();
    b.link.port.pulseSwitchReset();
    EXPECT_GE(b.clock.nowMs() - start, 1000u - 50u);  // between n - 1 and n seconds, in pause steps
    EXPECT_LE(b.clock.nowMs() - start, 1000u);
    EXPECT_EQ(b.sim.state().resetLine, 1);
    EXPECT_EQ(b.sim.state().resetReleases, 1u);
}

TEST(WaitSeconds, WaitsUntilTheSecondCountHasMovedOnByN) {
    struct Case {
        uint16_t n;
        uint64_t startMs;   // virtual time at the call
        uint64_t minMs, maxMs;
    };
    const Case cases[] = {
        {0, 1'000'000, 0, 0},          // returns at once
        {0, 1'000'999, 0, 0},
        {2, 1'000'000, 2000, 2000},    // at the start of a second: the full two
        {2, 1'000'999, 1000, 1050},    // just before a second changes: still at least one full second
        {1, 1'000'990, 0, 50},         // may return almost at once
        {1, 1'000'000, 1000, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("n=" + std::to_string(c.n) + " at " + std::to_string(c.startMs));
        LinkBench b(SwitchSetup().state());
        b.clock.advance(c.startMs - b.clock.nowMs());
        b.link.port.waitSeconds(c.n);
        const uint64_t waited = b.clock.nowMs() - c.startMs;
        EXPECT_GE(waited, c.minMs);
        EXPECT_LE(waited, c.maxMs);
        EXPECT_EQ(b.sim.state().portReads + b.sim.state().portWrites, 0u) << "a wait touches no line";
    }
}

TEST(TwoWire, RandomReadOfAddress5DOnBus2SendsTheDocumentedSequence) {
    LinkBench b(patterned());
    b.link.port.selectBus(2);
    b.sim.setTracing(true);
    const uint8_t value = b.link.bus.eepromReadByte(EepromAddress{0x5D});
    EXPECT_EQ(value, b.sim.state().buses[2]->at(0x5D));
    const std::vector<E> expected = {
        {E::Start}, {E::ByteSent, 0xA4, true}, {E::ByteSent, 0x5D, true},
        {E::Start}, {E::ByteSent, 0xA5, true}, {E::ByteReceived, value}, {E::Stop},
    };
    EXPECT_EQ(describeEvents(b.sim.trace(2)), describeEvents(expected));
    for (int other : {0, 1, 3}) EXPECT_TRUE(b.sim.trace(other).empty()) << "bus " << other;
}

// Register accesses of the line-level steps, counted from their sequences
// (every arrow is one data-register write; clockPulse reads status once):
//   clockPulse        = 2 writes + 1 read
//   sendStart         = 4 writes
//   sendStop          = 3 writes
//   sendByte          = 8 x (1 write + clockPulse)  = 24 writes + 8 reads
//   readAckBit        = 1 write + clockPulse        =  3 writes + 1 read
//   receiveByte       = 8 x (1 write + clockPulse)  = 24 writes + 8 reads
//   sendWordAddress   = start + 2 x (sendByte + ack) = 4 + 2 x 27 = 58 writes, 18 reads
//   one poll attempt  = start + sendByte + ack      = 31 writes + 9 reads
constexpr uint64_t WordAddressWrites = 58, WordAddressReads = 18;
constexpr uint64_t PollWrites = 31, PollReads = 9;

TEST(TwoWire, ByteOperationsCostTheirSequencesInRegisterAccesses) {
    struct Case {
        const char* name;
        uint32_t busyPolls;  // attempts the device refuses after a write
        bool write;
        uint64_t writes, reads;
    };
    const Case cases[] = {
        // read: word address + repeated start + sendByte + ack + receiveByte + stop
        {"read", 0, false, WordAddressWrites + 4 + 24 + 3 + 24 + 3, WordAddressReads + 8 + 1 + 8},  // 116 w, 35 r
        // write: word address + sendByte + ack + stop + polls + stop
        {"write acknowledged at the first poll", 0, true, WordAddressWrites + 24 + 3 + 3 + 1 * PollWrites + 3,
         WordAddressReads + 8 + 1 + 1 * PollReads},  // 122 w, 36 r
        {"write with three busy polls", 3, true, WordAddressWrites + 24 + 3 + 3 + 4 * PollWrites + 3,
         WordAddressReads + 8 + 1 + 4 * PollReads},  // 215 w, 63 r
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimState s = patterned();
        s.writeBusyPolls = c.busyPolls;
        LinkBench b(s);
        b.link.port.selectBus(1);
        const SimState before = b.sim.state();
        if (c.write)
            b.link.bus.eepromWriteByte(EepromAddress{0x42}, 0x99);
        else
            b.link.bus.eepromReadByte(EepromAddress{0x42});
        const SimState after = b.sim.state();
        EXPECT_EQ(after.portWrites - before.portWrites, c.writes);
        EXPECT_EQ(after.portReads - before.portReads, c.reads);
        if (c.write) {
            EXPECT_EQ(after.buses[1]->at(0x42), 0x99);
        }
    }
}

// Acknowledge polling after a write lasts until the EEPROM answers, or until
// at least 100 attempts and at least 20 ms by the clock have passed. On the
// paced port one attempt (40 register accesses) takes 60 us, so 100 attempts
// take 6 ms: a chip that answers within them sees exactly those attempts,
// and a slower write cycle is waited for.
TEST(TwoWire, WritePollingWaitsForTheWriteCycleWithinItsLimits) {
    using std::chrono::microseconds;
    struct Case {
        const char* name;
        bool device, stuck;
        uint32_t busyPolls, cycleUs;
        int minAttempts, maxAttempts;
        microseconds minTime, maxTime;  // of the whole byte write
        bool stored;
    };
    const microseconds attempt(60), write(180);  // one poll attempt; the write and the two STOPs
    const Case cases[] = {
        {"answers at once", true, false, 0, 0, 1, 1, write, write + attempt, true},
        {"the default switch: one busy poll", true, false, 1, 0, 2, 2, write, write + 2 * attempt, true},
        {"answers at the 100th attempt", true, false, 99, 0, 100, 100, write, write + 100 * attempt, true},
        {"busy for 100 attempts", true, false, 100, 0, 101, 101, write, write + 101 * attempt, true},
        {"a 5 ms write cycle", true, false, 0, 5'000, 80, 90, microseconds(5'000), microseconds(5'000) + write + attempt, true},
        {"a 10 ms write cycle", true, false, 0, 10'000, 160, 170, microseconds(10'000), microseconds(10'000) + write + attempt, true},
        {"a chip that never ends its cycle", true, true, 0, 0, 300, 340, microseconds(20'000), microseconds(20'000) + write + attempt, false},
        {"no device", false, false, 0, 0, 300, 340, microseconds(20'000), microseconds(20'000) + write + attempt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimState s = patterned();
        s.writeBusyPolls = c.busyPolls;
        s.writeCycleUs = c.cycleUs;
        if (!c.device) s.buses[1].reset();
        if (c.stuck) s.stuckBusy = {1};
        LinkBench b(s);
        b.link.port.selectBus(1);
        b.sim.setTracing(true);
        const auto start = b.clock.monotonic();
        b.link.bus.eepromWriteByte(EepromAddress{0x42}, 0x99);
        const auto took = b.clock.monotonic() - start;
        EXPECT_GE(took, c.minTime);
        EXPECT_LE(took, c.maxTime);

        // The write's own address byte, then one per attempt; one STOP ends them.
        int attempts = -1, stops = 0;
        for (const E& e : b.sim.trace(1)) {
            attempts += e.kind == E::ByteSent && e.value == 0xA2;
            stops += e.kind == E::Stop;
        }
        EXPECT_GE(attempts, c.minAttempts);
        EXPECT_LE(attempts, c.maxAttempts);
        EXPECT_EQ(stops, 2);
        b.clock.advance(c.cycleUs / 1000 + 1);
        EXPECT_EQ(b.link.bus.eepromReadByte(EepromAddress{0x42}), c.stored ? 0x99 : 0xFF);
        EXPECT_EQ(b.sim.state().protocolViolations, 0u);
    }
}

TEST(TwoWire, AddressesAreSentAsTheirLowEightBitsAndLinesEndIdle) {
    LinkBench b(patterned());
    TwoWireBus& bus = b.link.bus;
    for (int n = 0; n < 4; ++n) {
        SCOPED_TRACE("bus " + std::to_string(n));
        b.link.port.selectBus(static_cast<uint8_t>(n));
        b.sim.setTracing(true);
        // An address keeps the low eight bits of a wider number, which the bus sends.
        bus.eepromWriteByte(EepromAddress(static_cast<uint8_t>(0x160)), static_cast<uint8_t>(0xC0 + n));
        const uint8_t sda = static_cast<uint8_t>(1u << (2 * n)), scl = static_cast<uint8_t>(2u << (2 * n));
        EXPECT_EQ(b.link.port.dataLatch() & (sda | scl), sda | scl) << "idle after a write";
        EXPECT_EQ(bus.eepromReadByte(EepromAddress(static_cast<uint8_t>(0x260))), 0xC0 + n);
        EXPECT_EQ(b.link.port.dataLatch() & (sda | scl), sda | scl) << "idle after a read";
        const auto ops = b.trace(n).ops();
        ASSERT_EQ(ops.size(), 2u);
        EXPECT_EQ(ops[0], (BusOp{true, 0x60, static_cast<uint8_t>(0xC0 + n)}));
        EXPECT_EQ(ops[1], (BusOp{false, 0x60, static_cast<uint8_t>(0xC0 + n)}));
        EXPECT_EQ(b.sim.state().buses[n]->at(0x60), 0xC0 + n);
        b.sim.setTracing(false);
        b.sim.clearTrace();
    }
    EXPECT_EQ(b.sim.state().abortedTransactions, 0u);
}

}  // namespace
}  // namespace morvale::testing
