// The simulated switch driven through the program's own port and protocol code.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "access/SwitchImages.h"
#include "access/SwitchLink.h"
#include "platform/Clock.h"
#include "platform/PacedPort.h"
#include "rig/Rig.h"
#include "sim/SimSwitch.h"

namespace morvale {
namespace {

using E = BusEvent;
constexpr E Start{E::Start};
constexpr E Stop{E::Stop};
// The acknowledge flag is part of the event, so a byte that was sent but refused does not match
// the same byte accepted. The write-cycle and wrong-address tests depend on that difference.
constexpr E Sent(uint8_t v, bool acked) { return E{E::ByteSent, v, acked}; }
constexpr E Received(uint8_t v) { return E{E::ByteReceived, v, false}; }

using testing::describeEvents;
using testing::LinkBench;

// Fills all four buses so that an addressing mistake shows up as a wrong value. Since 7 is odd, i
// * 7 modulo 256 takes each value once within a bus, and the 31 per bus keeps equal addresses on
// different buses apart. Bus 2 address 0x40 gives 448 + 62 + 3 = 513, stored as 0x01; address 0x41
// gives 0x08.
SimState withPattern() {
    SimState s = factoryFreshSwitch(24);
    // Dereferencing each bus relies on the 24-port switch having a device on all four: three chips
    // and the VLAN EEPROM. A smaller model would leave empty optionals here.
    for (int b = 0; b < 4; ++b)
        for (int i = 0; i < 256; ++i) (*s.buses[b])[i] = static_cast<uint8_t>(i * 7 + b * 31 + 3);
    return s;
}

TEST(SimSwitchLines, EveryByteOfEveryBusReadsBackThroughTheProtocol) {
    const SimState state = withPattern();
    LinkBench bench(state);
    for (int b = 0; b < 4; ++b) {
        SCOPED_TRACE("bus " + std::to_string(b));
        // ASSERT leaves the test at the first mismatch, so a broken protocol path does not report
        // up to 1024 failures.
        for (int i = 0; i < 256; ++i) ASSERT_EQ(bench.read(b, i), (*state.buses[b])[i]) << "address " << i;
    }
}

// Reading the three bytes back proves they arrived; the comparison of whole images afterwards
// proves that nothing else moved on any bus.
TEST(SimSwitchLines, WrittenBytesLandOnTheirOwnBusOnly) {
    const SimState state = withPattern();
    LinkBench bench(state);
    bench.write(1, 0x20, 0x5A);
    bench.write(3, 0xFF, 0x00);
    bench.write(0, 0x160, 0x77);  // only the low 8 bits of the address count
    EXPECT_EQ(bench.read(1, 0x20), 0x5A);
    EXPECT_EQ(bench.read(3, 0xFF), 0x00);
    EXPECT_EQ(bench.read(0, 0x60), 0x77);
    // The expectation starts as a full copy of the loaded state and changes three bytes, so a
    // stray write to any of the other cells fails the comparison below.
    SimState expected = state;
    (*expected.buses[1])[0x20] = 0x5A;
    (*expected.buses[3])[0xFF] = 0x00;
    (*expected.buses[0])[0x60] = 0x77;
    const SimState now = bench.sim.state();
    for (int b = 0; b < 4; ++b) EXPECT_EQ(*now.buses[b], *expected.buses[b]) << "bus " << b;
}

TEST(SimSwitchLines, RandomReadOnBus2TracesDummyWriteRepeatedStartAndRead) {
    LinkBench bench(factoryFreshSwitch(24));
    bench.link.port.selectBus(2);
    // Tracing is switched on after the bus is selected and just before the read, so the trace
    // holds this one transaction.
    bench.sim.setTracing(true);
    EXPECT_EQ(bench.link.bus.eepromReadByte(EepromAddress{0x5D}), 0xA1);
    // The device address is 0xA0 + 2 * bus, with bit 0 set for a read: bus 2 gives 0xA4 to write
    // the word address and 0xA5 to fetch the byte. The second START comes without a STOP, which
    // keeps the word address just sent in force for the read.
    const std::vector<E> expected = {Start, Sent(0xA4, true), Sent(0x5D, true), Start, Sent(0xA5, true),
                                     Received(0xA1), Stop};
    EXPECT_EQ(describeEvents(bench.sim.trace(2)), describeEvents(expected));
    EXPECT_TRUE(bench.sim.trace(0).empty());
    EXPECT_TRUE(bench.sim.trace(1).empty());
    EXPECT_TRUE(bench.sim.trace(3).empty());
    // Both lines of the bus are left high.
    EXPECT_EQ(bench.link.port.dataLatch() & 0x30, 0x30);
}

TEST(SimSwitchLines, TracingIsOffUntilAskedAndClears) {
    LinkBench bench(factoryFreshSwitch(24));
    bench.read(0, 0x00);
    EXPECT_TRUE(bench.sim.trace(0).empty());
    bench.sim.setTracing(true);
    bench.read(0, 0x00);
    // The seven events are those of one random read: START, device address, word address, START,
    // read address, received byte, STOP. The earlier untraced read adds none.
    EXPECT_EQ(bench.sim.trace(0).size(), 7u);
    bench.sim.clearTrace();
    EXPECT_TRUE(bench.sim.trace(0).empty());
}

// One call to eepromWriteByte yields the whole trace, because it polls by itself until the device
// acknowledges again.
TEST(SimSwitchLines, WriteIsStoredAtStopThenAddressIsNackedForTheWriteCycle) {
    SimState state = factoryFreshSwitch(24);
    // Makes the device refuse its address three times after the write, whatever the clock says.
    // This gives the trace an exact length, which a cycle measured in time would not.
    state.writeBusyPolls = 3;
    LinkBench bench(state);
    bench.link.port.selectBus(0);
    bench.sim.setTracing(true);
    bench.link.bus.eepromWriteByte(EepromAddress{0xF8}, 0x55);
    const std::vector<E> expected = {
        Start, Sent(0xA0, true), Sent(0xF8, true), Sent(0x55, true), Stop,  // the write
        Start, Sent(0xA0, false),                                           // three polls while busy
        Start, Sent(0xA0, false),
        Start, Sent(0xA0, false),
        Start, Sent(0xA0, true), Stop,                                      // done
    };
    EXPECT_EQ(describeEvents(bench.sim.trace(0)), describeEvents(expected));
    EXPECT_EQ(bench.chip(0)[0xF8], 0x55);
    // The refused polls follow each other with START and no STOP between them. The STOP after the
    // acknowledged poll closes the last one, so no transaction is left open.
    EXPECT_EQ(bench.sim.state().abortedTransactions, 0u);
}

TEST(SimSwitchLines, ByteWrittenWhileBusyIsLost) {
    SimState state = factoryFreshSwitch(24);
    state.writeCycleUs = 50'000;  // outlasts the program's polling (100 attempts and 20 ms)
    LinkBench bench(state);
    // Polling for this write gives up after about 20 ms of the 50 ms cycle, so the next write
    // begins while the device is still busy.
    bench.write(0, 0x10, 0x11);
    bench.write(0, 0x11, 0x22);  // its address phase is still NACKed
    bench.clock.advance(50);      // the write cycle is over
    // The first byte is kept although its polling gave up early: giving up ends the program's
    // waiting, not the device's write cycle.
    EXPECT_EQ(bench.read(0, 0x10), 0x11);
    EXPECT_EQ(bench.read(0, 0x11), 0x00);
    EXPECT_EQ(bench.chip(0)[0x11], 0x00);
}

TEST(SimSwitchLines, ReadsAreRefusedWhileBusyAndSeeAReleasedLine) {
    SimState state = factoryFreshSwitch(24);
    state.writeCycleUs = 100'000;
    LinkBench bench(state);
    bench.write(1, 0x5D, 0x00);  // polled for 20 ms; 80 ms of the cycle left
    bench.link.port.selectBus(1);
    // Tracing starts after the write, which keeps that write and its many polls out of the
    // comparison below.
    bench.sim.setTracing(true);
    // With its address refused, the device does not drive SDA. The line stays high and eight 1
    // bits read as 0xFF, and the trace shows neither a word address nor a received byte.
    EXPECT_EQ(bench.link.bus.eepromReadByte(EepromAddress{0x5D}), 0xFF);
    EXPECT_EQ(describeEvents(bench.sim.trace(1)),
              describeEvents({Start, Sent(0xA2, false), Start, Sent(0xA3, false), Stop}));
}

TEST(SimSwitchLines, StuckBusyDeviceWorksUntilItsFirstWriteAndNeverAfter) {
    SimState state = factoryFreshSwitch(24);
    // The list names buses, so the device on bus 1 is the one that sticks; bus 0 serves as the
    // control at the end.
    state.stuckBusy = {1};
    LinkBench bench(state);
    EXPECT_EQ(bench.read(1, 0x5D), 0xA1);
    bench.link.port.selectBus(1);
    bench.sim.setTracing(true);
    bench.link.bus.eepromWriteByte(EepromAddress{0x00}, 0x42);
    // One write, then every poll NACKed until the program gives up.
    const auto& t = bench.sim.trace(1);
    int nacked = 0;
    // Counts refused write addresses. The write's own address byte was acknowledged, so it differs
    // from Sent(0xA2, false) and is left out.
    for (const E& e : t) nacked += e == Sent(0xA2, false);
    // A lower bound, because the polling goes on until both 100 attempts and 20 ms are used up,
    // and the number of attempts may exceed 100.
    EXPECT_GE(nacked, 100);
    // The device is still busy, so this read sees the released line rather than the cell. The cell
    // itself has to be checked through the chip image on the next line.
    EXPECT_EQ(bench.read(1, 0x00), 0xFF);
    EXPECT_EQ(bench.chip(1)[0x00], 0x18) << "a write that never completes stores nothing";
    EXPECT_EQ(bench.read(0, 0x00), 0x18) << "other buses are unaffected";
}

TEST(SimSwitchLines, WriteProtectedRangeAcknowledgesAndKeepsOldBytes) {
    SimState state = factoryFreshSwitch(24);
    // Each entry is a bus with its first and last protected address, both included. The second
    // entry protects a single byte.
    state.writeProtect = {{1, 0x30, 0x4F}, {2, 0x5E, 0x5E}};
    LinkBench bench(state);
    const auto before1 = bench.chip(1);
    const auto before2 = bench.chip(2);
    struct Case {
        int bus;
        uint8_t address;
        bool kept;
    };
    // The cases sit on the edges of the ranges: 0x30 and 0x4F are kept while their neighbours 0x2F
    // and 0x50 change. Address 0x30 on buses 0 and 3 shows that a range applies to its own bus.
    const std::vector<Case> cases = {
        {1, 0x30, true}, {1, 0x3F, true}, {1, 0x4F, true}, {1, 0x2F, false}, {1, 0x50, false},
        {2, 0x5E, true}, {2, 0x5D, false}, {0, 0x30, false}, {3, 0x30, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("bus " + std::to_string(c.bus) + " address " + std::to_string(c.address));
        const uint8_t old = bench.read(c.bus, c.address);
        // The complement differs from the old byte in every bit, so a kept cell and a changed one
        // cannot be mistaken for each other, whatever the cell held.
        const uint8_t value = static_cast<uint8_t>(~old);
        bench.link.port.selectBus(static_cast<uint8_t>(c.bus));
        // Drops the events of the previous case on the same bus; otherwise index 3 below would
        // look at an older write.
        bench.sim.clearTrace();
        bench.sim.setTracing(true);
        bench.link.bus.eepromWriteByte(EepromAddress(c.address), value);
        bench.sim.setTracing(false);
        const auto& t = bench.sim.trace(c.bus);
        // Guards the index that follows: a write refused at its address could leave fewer than
        // four events.
        ASSERT_GE(t.size(), 4u);
        // Index 3 is the data byte, after START, device address and word address. The acknowledge
        // gives no hint of protection, so a program has to read the byte back to find out.
        EXPECT_EQ(t[3], Sent(value, true)) << "the data byte is acknowledged either way";
        EXPECT_EQ(bench.read(c.bus, c.address), c.kept ? old : value);
    }
    // Address 0x40 lies inside the protected range and is not written by any case, so it shows
    // that the neighbouring writes left the range alone.
    EXPECT_EQ(bench.chip(1)[0x40], before1[0x40]);
    EXPECT_EQ(bench.chip(2)[0x5E], before2[0x5E]);
}

TEST(SimSwitchLines, BusWithoutDeviceReadsFFAndNeverAcknowledges) {
    // An 8-port switch has one chip, on bus 0. Without the VLAN EEPROM, buses 1 to 3 have nothing
    // attached.
    LinkBench bench(factoryFreshSwitch(8, /*vlanEeprom=*/false));
    for (int bus : {1, 2, 3}) {
        SCOPED_TRACE("bus " + std::to_string(bus));
        EXPECT_EQ(bench.read(bus, 0x5D), 0xFF);
        // Nothing acknowledges, so the write's polling runs until it gives up. The read that
        // follows must still see the bare line.
        bench.write(bus, 0x5D, 0x00);
        EXPECT_EQ(bench.read(bus, 0x5D), 0xFF);
        bench.link.port.selectBus(static_cast<uint8_t>(bus));
        bench.sim.clearTrace();
        bench.sim.setTracing(true);
        bench.link.bus.eepromReadByte(EepromAddress{0});
        bench.sim.setTracing(false);
        // Bus 3, for example, is addressed with 0xA6 for writing and 0xA7 for reading. Both are
        // refused, and the transaction still ends with a STOP.
        const uint8_t a = static_cast<uint8_t>(0xA0 + 2 * bus);
        EXPECT_EQ(describeEvents(bench.sim.trace(bus)),
                  describeEvents({Start, Sent(a, false), Start, Sent(static_cast<uint8_t>(a + 1), false), Stop}));
    }
    // The earlier writes must not have created a device: the optional is still empty in the state.
    EXPECT_FALSE(bench.sim.state().buses[1]);
}

// Drives the lines by hand because eepromReadByte derives the device address from the selected bus
// and so cannot send a foreign one.
TEST(SimSwitchLines, DeviceAnswersOnlyItsOwnAddress) {
    LinkBench bench(factoryFreshSwitch(24));
    // Bus 1's lines, but chip 0's device address.
    bench.link.port.selectBus(1);
    bench.sim.setTracing(true);
    bench.link.bus.sendStart();
    bench.link.bus.sendByte(0xA0);
    // readAckBit returns 1 for an acknowledge and 0 for none, the inverse of the level on SDA.
    EXPECT_EQ(bench.link.bus.readAckBit(), 0);
    bench.link.bus.sendStop();
    bench.link.bus.sendStart();
    bench.link.bus.sendByte(0xA2);
    EXPECT_EQ(bench.link.bus.readAckBit(), 1);
    bench.link.bus.sendStop();
    EXPECT_EQ(describeEvents(bench.sim.trace(1)),
              describeEvents({Start, Sent(0xA0, false), Stop, Start, Sent(0xA2, true), Stop}));
}

// The first read goes through the normal path to select bus 2 and set the counter. The plain reads
// after it send no word address, so the byte they return reveals where the counter stands.
TEST(SimSwitchLines, PlainReadUsesTheAddressCounterWhichAdvancesPerByte) {
    const SimState state = withPattern();
    LinkBench bench(state);
    EXPECT_EQ(bench.read(2, 0x40), (*state.buses[2])[0x40]);
    // Works on whichever bus is selected, but 0xA5 is the read address of bus 2, so it must follow
    // a bench.read on that bus.
    auto plainRead = [&] {
        bench.link.bus.sendStart();
        bench.link.bus.sendByte(0xA5);
        bench.link.bus.readAckBit();
        const uint8_t v = bench.link.bus.receiveByte();
        bench.link.bus.sendStop();
        return v;
    };
    // Reading 0x40 left the counter at 0x41. This read returns that cell and moves the counter to
    // 0x42, even though the byte was followed by a STOP and no acknowledge.
    EXPECT_EQ(plainRead(), (*state.buses[2])[0x41]);
    EXPECT_EQ(plainRead(), (*state.buses[2])[0x42]);
    // The counter wraps from 0xFF to 0x00.
    EXPECT_EQ(bench.read(2, 0xFF), (*state.buses[2])[0xFF]);
    EXPECT_EQ(plainRead(), (*state.buses[2])[0x00]);
}

TEST(SimSwitchLines, MasterAcknowledgeContinuesASequentialRead) {
    const SimState state = withPattern();
    LinkBench bench(state);
    bench.link.port.selectBus(0);
    auto& bus = bench.link.bus;
    // Leaves the transaction open: the START below turns it into a read from 0x10, as the
    // program's own random read does.
    bus.sendWordAddress(EepromAddress{0x10});
    bus.sendStart();
    bus.sendByte(0xA1);
    bus.readAckBit();
    const uint8_t first = bus.receiveByte();
    bench.link.port.setDataLow();  // the master acknowledges
    // This is the ninth clock of the byte. With SDA held low the device takes it as an acknowledge
    // and goes on to the cell at 0x11, without a new address phase.
    bus.clockPulse();
    const uint8_t second = bus.receiveByte();
    bus.sendStop();
    EXPECT_EQ(first, (*state.buses[0])[0x10]);
    EXPECT_EQ(second, (*state.buses[0])[0x11]);
}

// The device acknowledges each data byte and moves its counter on, but holds one pending byte
// until the STOP. The 0x01 meant for 0x10 is replaced, and 0x02 lands at 0x11, where the counter
// stood when it came.
TEST(SimSwitchLines, SeveralDataBytesInOneWriteStoreOnlyTheLast) {
    LinkBench bench(factoryFreshSwitch(24));
    bench.link.port.selectBus(0);
    auto& bus = bench.link.bus;
    bus.sendWordAddress(EepromAddress{0x10});
    bus.sendByte(0x01);
    EXPECT_EQ(bus.readAckBit(), 1);
    bus.sendByte(0x02);
    EXPECT_EQ(bus.readAckBit(), 1);
    bus.sendStop();
    // The STOP was sent by hand, so the wait for the write cycle that eepromWriteByte would do has
    // to be done here too.
    bus.pollWriteDone();
    EXPECT_EQ(bench.chip(0)[0x10], 0x00);
    EXPECT_EQ(bench.chip(0)[0x11], 0x02);
}

// Storing happens at the STOP, so a START in its place drops the pending 0x99. The address counter
// has already advanced and is not set back.
TEST(SimSwitchLines, RepeatedStartAbandonsAnUnfinishedWrite) {
    LinkBench bench(factoryFreshSwitch(24));
    bench.link.port.selectBus(0);
    auto& bus = bench.link.bus;
    bus.sendWordAddress(EepromAddress{0x10});
    bus.sendByte(0x99);
    bus.readAckBit();
    bus.sendStart();  // no STOP: nothing is written
    bus.sendByte(0xA1);
    bus.readAckBit();
    EXPECT_EQ(bus.receiveByte(), 0x00) << "the counter moved on to 0x11";
    bus.sendStop();
    EXPECT_EQ(bench.chip(0)[0x10], 0x00);
    // A device in its write cycle would refuse the address and read as 0xFF. Getting 0x00 shows
    // that the abandoned write did not start a cycle either.
    EXPECT_EQ(bench.read(0, 0x10), 0x00);
}

TEST(SimSwitchLines, BothLinesChangingInOneWriteMakeNoStartOrStop) {
    VirtualClock clock;
    SimSwitch sim(factoryFreshSwitch(24), clock);
    sim.setTracing(true);
    // Bus 0 idle (both high), then both low at once: a clock fall with a data
    // change while low, not a START. Then both high at once: data set up
    // before the clock rises, not a STOP.
    sim.write(0x378, 0xFC);
    // In the data register, bits 0 and 1 are SDA and SCL of bus 0, with the other buses in the
    // pairs above. 0xFC therefore pulls both lines of bus 0 low, and 0xFF raises them together.
    sim.write(0x378, 0xFF);
    EXPECT_TRUE(sim.trace(0).empty()) << describeEvents(sim.trace(0));
    // Each of the two writes counts once. The simulator settles on one reading of the edges and
    // records that the order was ambiguous.
    EXPECT_EQ(sim.state().protocolViolations, 2u) << "a real switch might see either";
}

// Each device counts the byte writes it takes: a write transaction it
// acknowledged up to the data byte and that a STOP closed, whether or not
// the cell keeps the byte. Refused addresses (busy, absent, another
// device's), the polls of the write cycle, reads and abandoned writes
// count nothing.
TEST(SimSwitchLines, ByteWritesCountTheWriteTransactionsEachDeviceTook) {
    using Counts = std::array<uint64_t, 4>;
    // setUp changes the state before the simulator is built from it, and drive then works the
    // lines. A null setUp leaves the 24-port factory state. Expected totals are in bus order.
    struct Case {
        const char* name;
        std::function<void(SimState&)> setUp;
        std::function<void(LinkBench&)> drive;
        Counts expected;
    };
    const std::vector<Case> cases = {
        {"one write per chip and the VLAN EEPROM, each polled through its write cycle",
         [](SimState& s) { s.writeBusyPolls = 3; },
         [](LinkBench& b) {
             // Bus 1 appears twice in the list and bus 3 three times, which gives the counts 1, 2,
             // 1, 3.
             for (int bus : {0, 1, 1, 2, 3, 3, 3}) b.write(bus, 0x20, 0x5A);
         },
         {1, 2, 1, 3}},
        {"a byte the cell already holds still takes a write cycle", nullptr,
         [](LinkBench& b) {
             // Writes back the value just read, so the cell does not change. The count goes by
             // transactions, not by changed bytes.
             b.write(0, 0x00, b.read(0, 0x00));
             b.write(0, 0x00, b.read(0, 0x00));
         },
         {2, 0, 0, 0}},
        {"reads", nullptr,
         [](LinkBench& b) {
             for (int bus = 0; bus < 4; ++bus) b.read(bus, 0x5D);
         },
         {0, 0, 0, 0}},
        {"a write while the device is busy: its address is refused",
         [](SimState& s) { s.writeCycleUs = 50'000; },  // outlasts the program's polling
         [](LinkBench& b) {
             b.write(2, 0x10, 0x11);
             b.write(2, 0x11, 0x22);
         },
         {0, 0, 1, 0}},
        {"write-protected bytes: acknowledged, counted, not kept",
         [](SimState& s) { s.writeProtect = {{1, 0x30, 0x4F}}; },
         [](LinkBench& b) {
             b.write(1, 0x30, 0x99);
             b.write(1, 0x4F, 0x99);
         },
         {0, 2, 0, 0}},
        {"a stuck device takes its first write and refuses every one after",
         [](SimState& s) { s.stuckBusy = {0}; },
         [](LinkBench& b) {
             // The first write is acknowledged and closed by its STOP, so it counts although it
             // never completes. The other two are refused at the address.
             for (int i = 0; i < 3; ++i) b.write(0, 0x10, 0x33);
         },
         {1, 0, 0, 0}},
        {"several data bytes in one write: one byte written",
         nullptr,
         [](LinkBench& b) {
             // Sent by hand, since eepromWriteByte carries a single data byte. The STOP closes one
             // transaction, hence one count for two bytes.
             b.link.port.selectBus(1);
             b.link.bus.sendWordAddress(EepromAddress{0x10});
             b.link.bus.sendByte(0x01);
             b.link.bus.readAckBit();
             b.link.bus.sendByte(0x02);
             b.link.bus.readAckBit();
             b.link.bus.sendStop();
             b.link.bus.pollWriteDone();
         },
         {0, 1, 0, 0}},
        {"a repeated START abandons the write; a STOP without a data byte writes nothing",
         nullptr,
         [](LinkBench& b) {
             // Two incomplete writes in a row: the first has a data byte but is cut off by a
             // START, the second gets its STOP but has no data byte. Either condition alone is not
             // enough to count.
             b.link.port.selectBus(3);
             b.link.bus.sendWordAddress(EepromAddress{0x10});
             b.link.bus.sendByte(0x99);
             b.link.bus.readAckBit();
             b.link.bus.sendStart();
             b.link.bus.sendStop();
             b.link.bus.sendWordAddress(EepromAddress{0x10});
             b.link.bus.sendStop();
         },
         {0, 0, 0, 0}},
        {"another device's address on a bus", nullptr,
         [](LinkBench& b) {
             b.link.port.selectBus(1);
             b.link.bus.sendStart();
             b.link.bus.sendByte(0xA0);  // chip 0's address, on bus 1
             b.link.bus.readAckBit();
             b.link.bus.sendByte(0x10);
             b.link.bus.readAckBit();
             b.link.bus.sendByte(0x55);
             b.link.bus.readAckBit();
             b.link.bus.sendStop();
         },
         {0, 0, 0, 0}},
        {"buses without a device", [](SimState& s) { s = factoryFreshSwitch(8, false); },
         [](LinkBench& b) {
             // Writes to all four buses, but an 8-port switch without the VLAN EEPROM has a device
             // on bus 0 alone.
             for (int bus = 0; bus < 4; ++bus) b.write(bus, 0x10, 0x44);
         },
         {1, 0, 0, 0}},
        {"a pulled cable: no write reaches a device", [](SimState& s) { s.cablePulledAfter = 0; },
         [](LinkBench& b) { b.write(0, 0x10, 0x44); }, {0, 0, 0, 0}},
        {"SDA held low: no transaction begins", [](SimState& s) { s.sdaLowAfter = 0; },
         [](LinkBench& b) { b.write(0, 0x10, 0x44); }, {0, 0, 0, 0}},
        {"counts go on from the loaded state", [](SimState& s) { s.byteWrites = {10, 20, 30, 40}; },
         [](LinkBench& b) { b.write(3, 0x00, 0x01); }, {10, 20, 30, 41}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimState state = factoryFreshSwitch(24);
        if (c.setUp) c.setUp(state);
        LinkBench bench(state);
        c.drive(bench);
        // Compares the whole array, so a write credited to the wrong bus fails even when the total
        // is right.
        EXPECT_EQ(bench.sim.state().byteWrites, c.expected);
    }
}

// The status byte is built from bits that read 1 when unused (0x27), the model code shifted left
// by 3, and 0x40 when full duplex is off. For 16 ports: 0x27 + (2 << 3) = 0x37. Bit 7 is SDA of
// the selected bus inverted, so an idle bus leaves it clear.
TEST(SimSwitchPort, StatusBitsShowModelSenseAndSelectedSda) {
    VirtualClock clock;
    struct Case {
        int ports;
        bool fullDuplex;
        uint8_t expected;  // idle bus: SDA high, bit 7 clear
    };
    const std::vector<Case> cases = {
        {24, true, 0x3F},   // 0b0011'1111: code 3 in bits 4..3, unused bits 1
        {24, false, 0x7F},  // full-duplex sense in bit 6
        {16, true, 0x37},   // code 2
        {8, true, 0x27},    // code 0
        {8, false, 0x67},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.ports) + " ports, full duplex " + std::to_string(c.fullDuplex));
        SimSwitch sim(factoryFreshSwitch(c.ports, true, c.fullDuplex), clock);
        EXPECT_EQ(sim.read(0x379), c.expected);
    }
    SimState code1 = factoryFreshSwitch(8);
    // The three port counts used here give codes 0, 2 and 3, so code 1 has to be set by hand: 0x27
    // + (1 << 3) = 0x2F.
    code1.modelCode = 1;
    SimSwitch sim1(code1, clock);
    EXPECT_EQ(sim1.read(0x379), 0x2F);
}

TEST(SimSwitchPort, StatusBit7FollowsTheBusNamedByTheComplementedControlBits) {
    VirtualClock clock;
    SimSwitch sim(factoryFreshSwitch(24), clock);
    // SDA of bus 2 (data bit 4) driven low, the others high.
    sim.write(0x378, 0xEF);
    struct Case {
        uint8_t controlBits;
        bool low;
    };
    // The low two control bits hold 3 minus the bus number: 0x03 selects bus 0 and 0x01 selects
    // bus 2, the one whose SDA is low.
    const std::vector<Case> cases = {{0x03, false}, {0x02, false}, {0x01, true}, {0x00, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE("control bits " + std::to_string(c.controlBits));
        // Bit 2 (0x04) is the reset line. Keeping it set leaves the switch running while the
        // selection changes.
        sim.write(0x37A, static_cast<uint8_t>(0x04 | c.controlBits));
        EXPECT_EQ(sim.read(0x379) & 0x80, c.low ? 0x80 : 0x00);
    }
}

TEST(SimSwitchPort, DataAndControlReadBackTheLastValueWritten) {
    VirtualClock clock;
    SimState state = factoryFreshSwitch(24);
    state.resetLine = 0;
    SimSwitch sim(state, clock);
    EXPECT_EQ(sim.read(0x378), 0xFF);
    EXPECT_EQ(sim.read(0x37A), 0x03) << "bus 0 selected, reset line from the state";
    sim.write(0x378, 0x5A);
    // Bits 7 and 6 are set on purpose: the control register returns the full byte written, not
    // just the bus and reset bits.
    sim.write(0x37A, 0xC6);
    EXPECT_EQ(sim.read(0x378), 0x5A);
    EXPECT_EQ(sim.read(0x37A), 0xC6);
    SimSwitch running(factoryFreshSwitch(24), clock);
    EXPECT_EQ(running.read(0x37A), 0x07);
}

TEST(SimSwitchPort, OtherBasesReadFFAndIgnoreWrites) {
    VirtualClock clock;
    SimState state = factoryFreshSwitch(24, true, true, 0x278);
    SimSwitch sim(state, clock);
    // Besides the registers of other port bases, the list has 0x277 and 0x27B, the addresses
    // directly below and above the three registers at 0x278.
    for (uint16_t a : {0x378, 0x379, 0x37A, 0x3BC, 0x3BD, 0x3BE, 0x277, 0x27B}) {
        SCOPED_TRACE(a);
        sim.write(a, 0x00);
        EXPECT_EQ(sim.read(a), 0xFF);
    }
    // Taken before the first access to the right base, so the counters must still be zero.
    const SimState after = sim.state();
    EXPECT_EQ(after.portReads, 0u);
    EXPECT_EQ(after.portWrites, 0u);
    EXPECT_EQ(after.resetLine, 1) << "a control write elsewhere does not reach the cable";
    EXPECT_EQ(sim.read(0x279), 0x3F);
    // The program works on the right base and not on another.
    SwitchLink link(sim, clock);
    link.port.selectBus(0);
    // Status reads 0xFF there: bit 7 set looks like SDA held low throughout.
    EXPECT_EQ(link.bus.eepromReadByte(EepromAddress{0x5D}), 0x00);
    ASSERT_EQ(link.port.setPortBase(0x278), 1);
    // The simulator still has bus 0 selected from its start, because the earlier selectBus went to
    // an address it ignores. The same read now succeeds, so the base alone made the difference.
    EXPECT_EQ(link.bus.eepromReadByte(EepromAddress{0x5D}), 0xA1);
}

TEST(SimSwitchPort, CountersCountRegisterAccessesResetReleasesAndRunningAccesses) {
    VirtualClock clock;
    SimSwitch sim(factoryFreshSwitch(24), clock);
    SwitchLink link(sim, clock);
    // Switch running (reset line 1): this read counts as a running access.
    link.port.selectBus(0);  // 1 read + 1 write of control
    link.bus.eepromReadByte(EepromAddress{0x00});
    SimState s = sim.state();
    // A random read: two address bytes each count once.
    EXPECT_EQ(s.runningAccesses, 2u);
    // selectBus: one read and one write of control. The random read: two
    // STARTs of 4 writes, three sent bytes of 8 x (3 writes + 1 read), eight
    // received bits of 3 writes + 1 read, three ack bits of 3 writes + 1 read,
    // a STOP of 3 writes.
    const uint64_t lineWrites = 4 + 4 + 3 * 8 * 3 + 8 * 3 + 3 * 3 + 3;  // starts, sent bits, received bits, acks, stop
    const uint64_t lineReads = 3 * 8 + 8 + 3;
    // The sums come to 116 line writes and 35 line reads, and selectBus adds one of each: 117
    // writes and 36 reads. A change in how the bus code clocks a bit changes these numbers.
    EXPECT_EQ(s.portWrites, 1 + lineWrites);
    EXPECT_EQ(s.portReads, 1 + lineReads);

    link.port.holdSwitchInReset();  // read + write
    link.port.waitSeconds(1);       // the chips let go of the EEPROMs
    link.bus.eepromReadByte(EepromAddress{0x00});
    link.bus.eepromWriteByte(EepromAddress{0xF8}, 0x55);
    link.port.releaseSwitch();
    link.port.releaseSwitch();  // already high: no new release
    link.port.pulseSwitchReset();
    s = sim.state();
    EXPECT_EQ(s.runningAccesses, 2u) << "accesses while held in reset do not count";
    // The first release and the one inside the pulse count. The repeated release finds the line
    // already high, and a count is made on a change from low to high.
    EXPECT_EQ(s.resetReleases, 2u);
    EXPECT_EQ(s.resetLine, 1);
    link.port.holdSwitchInReset();
    EXPECT_EQ(sim.state().resetLine, 0);
    // A bus without a device has nothing to access.
    link.port.waitSeconds(1);
    link.port.releaseSwitch();
    link.port.selectBus(3);
    // A second switch, running and without a VLAN EEPROM. The read on bus 3 goes out as usual but
    // meets no device, so it is no running access.
    SimSwitch noVlan(factoryFreshSwitch(24, false), clock);
    SwitchLink link2(noVlan, clock);
    link2.port.selectBus(3);
    link2.bus.eepromReadByte(EepromAddress{0x00});
    EXPECT_EQ(noVlan.state().runningAccesses, 0u);
}

TEST(SimSwitchPort, CountersContinueFromTheLoadedState) {
    VirtualClock clock;
    SimState state = factoryFreshSwitch(24);
    state.portReads = 1000;
    state.portWrites = 2000;
    state.resetReleases = 5;
    state.resetLine = 0;
    SimSwitch sim(state, clock);
    sim.read(0x379);
    // 0x07 has the reset bit set while the loaded state has the line low, so this write is a
    // release and takes the count from 5 to 6.
    sim.write(0x37A, 0x07);
    const SimState s = sim.state();
    EXPECT_EQ(s.portReads, 1001u);
    EXPECT_EQ(s.portWrites, 2001u);
    EXPECT_EQ(s.resetReleases, 6u);
}

// Checks each fault twice: first on single register accesses, where the exact moment it strikes is
// known, then through whole EEPROM operations.
TEST(SimSwitchPort, LineFaultsStrikeAfterNAccesses) {
    struct Case {
        const char* name;
        bool cablePulled;
        uint8_t status;       // status register once the fault is in force
        bool stillCounted;    // accesses after the fault are counted
        bool resetReaches;    // the reset line still reaches the switch
        // Follows from bit 7 of the status byte: clear in 0x7F, which looks like SDA high and
        // gives 0xFF; set in 0xBF, which looks like SDA low and gives 0x00.
        uint8_t readsAs;      // what an EEPROM byte reads as
    };
    const Case cases[] = {
        // Nothing attached: every input floats high, and bit 7 reads BUSY inverted.
        {"cable pulled", true, 0x7F, false, false, 0xFF},
        // The cable is still there: model code and Full Duplex sense read as before.
        {"SDA held low", false, 0xBF, true, true, 0x00},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimState state = factoryFreshSwitch(24);
        state.resetLine = 0;
        (c.cablePulled ? state.cablePulledAfter : state.sdaLowAfter) = 3;
        VirtualClock clock;
        SimSwitch sim(state, clock);
        // The first of the three accesses that still work; the two writes below are the others.
        // The fourth access is the first to see the fault.
        EXPECT_EQ(sim.read(0x379), 0x3F);
        sim.write(0x378, 0xFE);  // bus 0 SDA low
        sim.write(0x37A, 0x03);  // reset held
        // The fault is in force now.
        EXPECT_EQ(sim.read(0x379), c.status);
        EXPECT_EQ(sim.read(0x378), 0xFE) << "the PC's own data register still reads back";
        sim.write(0x37A, 0x07);
        EXPECT_EQ(sim.read(0x37A), 0x07);
        SimState s = sim.state();
        // The 0x07 above raises the reset line. With the cable pulled the switch does not notice
        // and its line stays low, although the control register reads back the new value.
        EXPECT_EQ(s.resetReleases, c.resetReaches ? 1u : 0u);
        EXPECT_EQ(s.resetLine, c.resetReaches ? 1 : 0);
        // Seven register accesses were made in all, three before the fault and four after it. A
        // pulled cable freezes the count at three.
        EXPECT_EQ(s.portReads + s.portWrites, c.stillCounted ? 7u : 3u);

        // On the protocol: writes before the fault land, writes after it do
        // not, and reads see the dead line.
        SimState later = factoryFreshSwitch(24);
        (c.cablePulled ? later.cablePulledAfter : later.sdaLowAfter) = 1000;
        SimSwitch sim2(later, clock);
        PacedPort port(sim2, clock);  // unanswered writes poll until the clock says
        SwitchLink link(port, clock);
        link.port.selectBus(0);
        EXPECT_EQ(link.bus.eepromReadByte(EepromAddress{0x5D}), 0xA1);
        // The fault must strike somewhere in this loop. The first read takes 151 accesses and a
        // write at least 96 for its three bytes, so the first write ends before access 1000 and
        // twenty of them run past it. Repeating the same byte makes it irrelevant which write is
        // cut off.
        for (int i = 0; i < 20; ++i) link.bus.eepromWriteByte(EepromAddress{0x10}, 0x33);
        link.bus.eepromWriteByte(EepromAddress{0x11}, 0x44);
        EXPECT_EQ(link.bus.eepromReadByte(EepromAddress{0x10}), c.readsAs);
        EXPECT_EQ(link.bus.eepromReadByte(EepromAddress{0x5D}), c.readsAs);
        // Looks at the stored image directly, because reads over the faulty line return the same
        // value whatever the cell holds.
        EXPECT_EQ(sim2.state().buses[0]->at(0x10), 0x33) << "the early writes landed";
        EXPECT_EQ(sim2.state().buses[0]->at(0x11), 0x00) << "a write after the fault is lost";
    }
}

// The reported number is the loaded count plus the transactions open at that moment, one for each
// bus. It is worked out anew for each state(), so it can fall again.
TEST(SimSwitchPort, OpenTransactionsCountAsAborted) {
    VirtualClock clock;
    SimState state = factoryFreshSwitch(24);
    state.abortedTransactions = 4;
    SimSwitch sim(state, clock);
    SwitchLink link(sim, clock);
    link.port.selectBus(0);
    link.bus.eepromReadByte(EepromAddress{0x00});
    EXPECT_EQ(sim.state().abortedTransactions, 4u);
    link.bus.sendStart();
    link.bus.sendByte(0xA0);
    EXPECT_EQ(sim.state().abortedTransactions, 5u);
    link.port.selectBus(2);
    link.bus.sendStart();
    // Bus 0 was left open when the selection moved to bus 2, so two transactions are now open on
    // top of the loaded 4.
    EXPECT_EQ(sim.state().abortedTransactions, 6u);
    link.bus.sendStop();
    // The STOP closes bus 2 alone; the transaction on bus 0 still counts.
    EXPECT_EQ(sim.state().abortedTransactions, 5u);
}

// The switch counts every line sequence a real one could misread. Each kind
// is shown broken on purpose and done right; the program's own operations
// never count (the tests that drive whole operations check that).
TEST(SimSwitchReferee, CountsLineSequencesARealSwitchCouldMisread) {
    struct Case {
        const char* name;
        // The simulator did not see such a line fall, so it has no start time for the one-second
        // rules and neither a release nor traffic counts.
        bool heldBefore;  // the reset line was low when the run began
        std::function<void(LinkBench&)> lines;
        uint64_t violations;
    };
    const Case cases[] = {
        // Status reads: SDA is sampled with SCL high, never between bits.
        {"a bit read before SCL rises", false,
         [](LinkBench& b) {
             b.link.bus.sendStart();
             // After the START SCL is low, so this samples SDA between bits. The two clock calls
             // that follow finish the bit without another read.
             b.link.port.readStatus();
             b.link.port.setClockHigh();
             b.link.port.setClockLow();
             b.link.bus.sendStop();
         },
         1},
        {"a bit read while SCL is high", false,
         [](LinkBench& b) {
             b.link.bus.sendStart();
             // Reads the status between raising and lowering SCL, which is the proper moment to
             // sample.
             b.link.bus.clockPulse();
             b.link.bus.sendStop();
         },
         0},
        {"a status read with SCL low outside a transaction", false,
         [](LinkBench& b) {
             // SCL falls while SDA stays high, so no START is made and no transaction is open when
             // the status is read.
             b.link.port.setClockLow();
             b.link.port.readStatus();
             b.link.port.setClockHigh();
         },
         0},
        // Data writes: one line of the selected bus at a time.
        {"SDA and SCL of the selected bus in one write", false, [](LinkBench& b) { b.sim.write(0x378, 0xFC); }, 1},
        {"both lines of another bus in one write", false, [](LinkBench& b) { b.sim.write(0x378, 0xF3); }, 0},
        // Reset pulses: the chips need a second to reset.
        {"a reset pulse of no length", false,
         [](LinkBench& b) {
             // The virtual clock does not move between these two calls, so the pulse has no
             // length.
             b.link.port.holdSwitchInReset();
             b.link.port.releaseSwitch();
         },
         1},
        {"a reset pulse of one second", false, [](LinkBench& b) { b.link.port.pulseSwitchReset(); }, 0},
        {"a release of a switch held since before the run", true, [](LinkBench& b) { b.link.port.releaseSwitch(); }, 0},
        // EEPROM traffic after the reset line went low: not within the second.
        {"a cable test without its wait", false,
         [](LinkBench& b) {
             b.link.port.holdSwitchInReset();
             // Counts once for the whole operation, although a random read sends the device
             // address twice.
             b.link.bus.eepromReadByte(EepromAddress{0xF8});
         },
         1},
        {"a cable test after its wait", false,
         [](LinkBench& b) {
             b.link.port.holdSwitchInReset();
             b.link.port.waitSeconds(1);
             b.link.bus.eepromReadByte(EepromAddress{0xF8});
             b.link.bus.eepromWriteByte(EepromAddress{0xF8}, 0x55);
         },
         0},
        {"traffic on a switch held since before the run", true,
         [](LinkBench& b) { b.link.bus.eepromReadByte(EepromAddress{0xF8}); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimState state = factoryFreshSwitch(24);
        state.resetLine = c.heldBefore ? 0 : 1;
        LinkBench bench(state);
        // With bus 0 selected, 0xFC moves both lines of the selected bus (bits 0 and 1), while
        // 0xF3 moves those of bus 1 (bits 2 and 3), which is not counted.
        bench.link.port.selectBus(0);
        c.lines(bench);
        EXPECT_EQ(bench.sim.state().protocolViolations, c.violations);
    }
}

// Recomputes the expected image from the built-in defaults and compares it byte by byte, leaving
// the checksum byte to the sum check.
TEST(FactoryFreshSwitch, ChipsHoldAdaptedDefaultsWithCorrectChecksum) {
    struct Case {
        int ports;
        uint8_t modelCode;
        int chips;
        int clearedPerRow;
    };
    // The bytes cleared in each row of four are 4 minus the number of chips: three for one chip,
    // one for three chips.
    const std::vector<Case> cases = {{8, 0, 1, 3}, {16, 2, 2, 2}, {24, 3, 3, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.ports) + " ports");
        const SimState s = factoryFreshSwitch(c.ports);
        EXPECT_EQ(s.modelCode, c.modelCode);
        EXPECT_EQ(s.portBase, 0x378);
        EXPECT_EQ(s.fullDuplexSense, 0);
        EXPECT_EQ(s.resetLine, 1);
        const Bank defaults = builtInDefaults()[0];
        for (int b = 0; b < 3; ++b) {
            // Chips fill the buses from 0 upwards, so a 16-port switch has them on buses 0 and 1
            // and none on bus 2.
            ASSERT_EQ(s.buses[b].has_value(), b < c.chips) << "bus " << b;
            if (!s.buses[b]) continue;
            const auto& bytes = *s.buses[b];
            uint8_t sum = 0;
            // The sum covers 0x00 to 0x5E including the checksum byte at 0x5E, and must come to 0
            // modulo 256.
            for (int i = 0; i <= 0x5E; ++i) sum = static_cast<uint8_t>(sum + bytes[i]);
            EXPECT_EQ(sum, 0) << "checksum of bus " << b;
            for (int i = 0; i < 256; ++i) {
                // Clearing bytes changes the sum, so the checksum byte may differ from the one in
                // the defaults.
                if (i == 0x5E) continue;
                // Rows of four run from 0x30 to 0x4F, and the first bytes of each are cleared.
                // With 16 ports, 0x35 is at position 1 and is cleared, while 0x36 is at position 2
                // and keeps its default.
                const bool cleared = i >= 0x30 && i < 0x50 && (i - 0x30) % 4 < c.clearedPerRow;
                EXPECT_EQ(bytes[i], cleared ? 0 : defaults[i]) << "bus " << b << " offset " << i;
            }
        }
        ASSERT_TRUE(s.buses[3]);
        EXPECT_EQ(*s.buses[3], (std::array<uint8_t, 256>{}));
    }
    const SimState bare = factoryFreshSwitch(16, false, false, 0x3BC);
    EXPECT_FALSE(bare.buses[3]);
    // The sense value is inverted: 1 means that full duplex is off, and the status register shows
    // it in bit 6.
    EXPECT_EQ(bare.fullDuplexSense, 1);
    EXPECT_EQ(bare.portBase, 0x3BC);
    // Fixed values for the first row, independent of the defaults table used above: with 24 ports
    // position 0 is cleared and position 1 is not.
    EXPECT_EQ((*factoryFreshSwitch(24).buses[0])[0x30], 0x00);
    EXPECT_EQ((*factoryFreshSwitch(24).buses[0])[0x31], 0xFF);
}

}  // namespace
}  // namespace morvale
