// The whole utility from the Main Menu on, driven by random key bytes, on a
// simulated switch of random model, contents and faults.
//
// Start-up is the same for every input of one switch choice, so each choice
// is probed once per process and its state kept: the simulated switch's
// state and the program's images right after the probe. An input starts
// from a copy of that, with its own chip bytes patched into the switch and
// into the images alike (what a probe of the patched switch would have
// loaded; one input in sixteen checks that against a real probe), and its
// faults armed, counted from the end of start-up. So the whole input goes
// on keys, and inputs can be long.
//
// Checked while it runs: whenever "OK !" is on the status line, every chip
// holds what the program believes it holds, with a checksum that verifies,
// and what the operation applied (the defaults after Factory Reset, the
// static MAC table on every chip, trunk masks and trunk-bound entries, VLAN
// masks that keep a port off itself and off ports the unit lacks, security
// only on ports with a static MAC address). A refused VLAN apply and a
// declined trunk apply change nothing. After the run: no write reached the
// last cell of row 25, the screen is printable, no EEPROM transaction
// happened while the switch was running, none was left open or broke the
// line timing (unless a line fault cut it), the switch is released on the
// way out, and only bytes some screen owns changed (unless Factory Reset
// ran).
//
// Input (all counts little-endian):
//   [0]  bits 0-1 model code, bit 2 VLAN EEPROM, bit 3 no Full Duplex
//        setting, bits 4-5 port base (378, 3BC, 278, 2BC), bit 6 a VLAN
//        file follows, bit 7 chip checksums made right after patching
//   [1]  bits 0, 1 and 3 the version byte's low bits; bits 4-7 buses whose
//        EEPROM never finishes a write cycle once written (with bit 6 of [2])
//   [2]  bit 0 busy polls given, bit 1 write cycle given, bit 2 cable
//        pulled, bit 3 SDA held low, bits 4-5 write-protected ranges, bit 6
//        stuck EEPROMs
//   [3]  address polls NACKed after each write: bits 0-3, or with bit 7
//        set 300 + 2 x bits 0-5 (around the attempts the program makes
//        in its 20 ms)
//   [4]  write cycle: 20 us x the byte, or with bits 6-7 set 19 ms + 50 us
//        x bits 0-5 (around the 20 ms the program polls for)
//   [5..7]  register accesses after start-up until the cable is pulled
//   [8..10] ... until SDA is held low
//   [11] number of patches (bits 0-5)
//   then per range: bus (bits 0-1), first address, length
//   then per patch: bus (bits 0-1) and run length - 1 (bits 2-7), address, value
//   then, with bit 6 of [0]: a length byte and the VLAN file's bytes
//   then the key bytes, as readKey returns them, each given when the
//        program waits for a key (while the input has made fewer than
//        AccessBudget register accesses).
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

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

constexpr size_t HeaderSize = 12;
constexpr uint16_t Bases[] = {0x378, 0x3BC, 0x278, 0x2BC};
constexpr unsigned VersionAddress = 0x5D, ChecksumAddress = 0x5E, MacMarker = 0x5F, MacTable = 0x60;

void require(bool holds) {
    if (!holds) __builtin_trap();
}

// --- the switch before start-up, and the state after it --------------------

struct SwitchChoice {
    uint8_t modelCode, sense, vlanEeprom, baseIndex, versionBits;
    int key() const { return modelCode | sense << 2 | vlanEeprom << 3 | baseIndex << 4 | versionBits << 6; }
    int chips() const { return modelCode <= 1 ? 1 : modelCode; }
    uint16_t base() const { return Bases[baseIndex]; }
};

void fixChecksum(std::array<uint8_t, 256>& bank) {
    uint8_t sum = 0;
    for (unsigned a = 0; a < ChecksumAddress; ++a) sum = static_cast<uint8_t>(sum + bank[a]);
    bank[ChecksumAddress] = static_cast<uint8_t>(-sum);
}

SimState freshSwitch(const SwitchChoice& choice) {
    SimState state = factoryFreshSwitch(8 * choice.chips(), choice.vlanEeprom, choice.sense == 0, choice.base());
    state.modelCode = choice.modelCode;
    for (int c = 0; c < choice.chips(); ++c) {
        (*state.buses[c])[VersionAddress] = static_cast<uint8_t>(0xA0 | choice.versionBits);
        fixChecksum(*state.buses[c]);
    }
    return state;
}

struct Started {
    SimState state;       // the simulated switch right after the probe
    SwitchImages images;  // the program's images then
    uint16_t base = 0;
    uint64_t clockMs = 0;
};

// A whole start-up through the real probe; false when the probe failed.
bool startUp(const SimState& before, const SwitchChoice& choice, Started& out) {
    VirtualClock clock;
    SimSwitch sim(before, clock);
    PacedPort port(sim, clock);
    MemoryConsole console;
    std::ostringstream errors;
    Morvale app(port, clock, console, errors);
    if (!app.startLink(choice.base(), nullptr)) return false;
    out = Started{sim.state(), app.link.images, app.link.port.portBase(), clock.nowMs()};
    return true;
}

const Started& startedFor(const SwitchChoice& choice) {
    static std::map<int, Started> started;
    auto it = started.find(choice.key());
    if (it == started.end()) {
        Started s;
        require(startUp(freshSwitch(choice), choice, s));  // a fresh switch always passes
        it = started.emplace(choice.key(), std::move(s)).first;
    }
    return it->second;
}

// --- the input -------------------------------------------------------------

struct Patch {
    uint8_t bus, address, length, value;
};

struct Input {
    SwitchChoice choice{};
    bool vlanFile = false, fixChecksums = false;
    uint8_t stuckMask = 0;
    std::optional<uint32_t> busyPolls, writeCycleUs;
    std::optional<uint64_t> cablePulledAfter, sdaLowAfter;
    std::vector<WriteProtect> protect;
    std::vector<Patch> patches;
    std::string vlanText;
    const uint8_t* keys = nullptr;
    size_t keyCount = 0;
};

uint32_t le24(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16; }

bool parse(const uint8_t* data, size_t size, Input& in) {
    if (size < HeaderSize) return false;
    in.choice = SwitchChoice{static_cast<uint8_t>(data[0] & 3), static_cast<uint8_t>((data[0] >> 3) & 1),
                             static_cast<uint8_t>((data[0] >> 2) & 1), static_cast<uint8_t>((data[0] >> 4) & 3),
                             static_cast<uint8_t>(data[1] & 0x0B)};
    in.vlanFile = data[0] & 0x40;
    in.fixChecksums = data[0] & 0x80;
    if (data[2] & 0x40) in.stuckMask = data[1] >> 4;
    // Mostly short, sometimes past what the program waits for: every write
    // costs as many polls, so long ones are kept rare.
    if (data[2] & 1) in.busyPolls = (data[3] & 0x80) ? 300u + 2u * (data[3] & 0x3F) : data[3] & 0x0Fu;
    if (data[2] & 2) in.writeCycleUs = data[4] >= 0xC0 ? 19000u + 50u * (data[4] & 0x3F) : 20u * data[4];
    if (data[2] & 4) in.cablePulledAfter = le24(data + 5);
    if (data[2] & 8) in.sdaLowAfter = le24(data + 8);
    size_t at = HeaderSize;
    for (int r = 0; r < ((data[2] >> 4) & 3) && at + 3 <= size; ++r, at += 3)
        in.protect.push_back({static_cast<uint8_t>(data[at] & 3), data[at + 1],
                              static_cast<uint8_t>(std::min(0xFF, data[at + 1] + data[at + 2]))});
    for (int p = 0; p < (data[11] & 0x3F) && at + 3 <= size; ++p, at += 3)
        in.patches.push_back({static_cast<uint8_t>(data[at] & 3), data[at + 1], static_cast<uint8_t>((data[at] >> 2) + 1),
                              data[at + 2]});
    if (in.vlanFile && at < size) {
        const size_t length = std::min<size_t>(data[at], size - at - 1);
        in.vlanText.assign(reinterpret_cast<const char*>(data + at + 1), length);
        at += 1 + length;
    }
    in.keys = data + at;
    in.keyCount = size - at;
    return true;
}

// The patches, on a switch and (for the chips) on the images a probe of it
// loads. Every chip's version byte stays: the switch choice gives it, and a
// probe refuses a load whose chips' versions it does not accept.
void applyPatches(const Input& in, SimState& state, SwitchImages* images) {
    for (const Patch& p : in.patches) {
        if (!state.buses[p.bus]) continue;
        for (unsigned a = p.address; a < 256u && a < p.address + p.length; ++a) {
            if (p.bus < in.choice.chips() && a == VersionAddress) continue;
            (*state.buses[p.bus])[a] = p.value;
            if (images && p.bus <= images->lastChip) images->ConfigImage[p.bus][a] = p.value;
        }
    }
    if (!in.fixChecksums) return;
    for (int c = 0; c < in.choice.chips(); ++c) {
        fixChecksum(*state.buses[c]);
        if (images) images->ConfigImage[c][ChecksumAddress] = (*state.buses[c])[ChecksumAddress];
    }
}

// The patched switch through a real probe gives the images and the switch
// the shortcut gave.
void checkAgainstProbe(const Input& in, const Started& shortcut, const SimState& state, const SwitchImages& images) {
    SimState before = freshSwitch(in.choice);
    applyPatches(in, before, nullptr);
    Started probed;
    require(startUp(before, in.choice, probed));
    require(probed.images.ConfigImage == images.ConfigImage && probed.images.DefaultImage == images.DefaultImage &&
            probed.images.lastChip == images.lastChip);
    require(probed.base == shortcut.base && probed.state.buses == state.buses && probed.state.resetLine == 0);
}

uint32_t hashOf(const uint8_t* data, size_t size) {
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 16777619u;
    return h;
}

// --- what the switch holds ---------------------------------------------------

bool faultStruck(const SimState& s) {
    const uint64_t seen = s.portReads + s.portWrites;
    return (s.cablePulledAfter && seen >= *s.cablePulledAfter) || (s.sdaLowAfter && seen >= *s.sdaLowAfter);
}
bool cablePulled(const SimState& s) {
    return s.cablePulledAfter && s.portReads + s.portWrites >= *s.cablePulledAfter;
}

std::string fileText(const char* name) {
    std::ifstream in(name, std::ios::binary);
    if (!in) return std::string(1, '\0') + "absent";
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The forwarding mask of local port k of a chip, as a set of ports.
PortMask maskOf(const std::array<uint8_t, 256>& chip, int k) {
    const unsigned at = 0x30 + 4 * unsigned(k);
    return PortMask(chip[at]) << 24 | PortMask(chip[at + 1]) << 16 | PortMask(chip[at + 2]) << 8 | chip[at + 3];
}

bool trunkBit(const SimState& s, int port) { return ((*s.buses[port / 8])[0x20 + 2 * (port % 8)] & 0x02) != 0; }

unsigned macCount(uint8_t marker) {
    return marker < MacMarker ? 0 : std::min(20u, unsigned(marker - MacMarker) / 8);
}

bool hasStaticMac(const Bank& bank, int port) {
    for (unsigned i = 0; i < macCount(bank[MacMarker]); ++i) {
        const unsigned e = MacTable + 8 * i;
        if (bank[e] != port) continue;
        for (unsigned b = 2; b < 8; ++b)
            if (bank[e + b] != 0) return true;
    }
    return false;
}

// --- watching the operations ---------------------------------------------------

enum class Op : uint8_t { None, SystemConfig, StaticMac, PortConfig, Trunk, Vlan, FactoryReset };

class Watch {
public:
    Watch(Morvale& app, SimSwitch& sim, MemoryConsole& console) : app_(app), sim_(sim), console_(console) {}

    // Runs every callback of an operation inside begin() and end().
    void wrap(ItemCallback& callback, Op op) {
        callback = [this, op, inner = callback](Screen& screen, const char* direction) {
            begin(op);
            inner(screen, direction);
            end();
        };
    }

    // The program is about to let the user see its screen.
    void userSees() {
        if (console_.rowText(ConsoleRows).find("OK !") == std::string::npos || okSeen_) return;
        okSeen_ = true;
        require(op_ != Op::None);  // only an APPLY or Factory Reset says "OK !"
        checkApplied();
    }

private:
    void begin(Op op) {
        op_ = op;
        okSeen_ = false;
        before_ = sim_.state();
        configBefore_ = app_.link.images.ConfigImage;
        vlanFileBefore_ = fileText(VlanFileName);
        messagesBefore_ = console_.statusMessages().size();
    }

    void end() {
        const auto& messages = console_.statusMessages();
        bool applying = false, refused = false;
        for (size_t i = messagesBefore_; i < messages.size(); ++i) {
            applying = applying || messages[i] == "Applying.......";
            int vlan = 0, port = 0;
            if (std::sscanf(messages[i].c_str(), "Error: VLAN %d will only contain one port (%d) !", &vlan, &port) == 2) {
                refused = true;
                require(vlan >= 1 && vlan <= app_.vlans.maxVlans + 1 && port >= 1 && port <= app_.link.ports());
            }
        }
        // A refusal, or a trunk apply declined in its dialog, leaves the
        // switch and the store as they were (the VLAN EEPROM's presence
        // byte aside, which each store access tests and puts back).
        if ((op_ == Op::Vlan && refused) || (op_ == Op::Trunk && !applying)) {
            SimState after = sim_.state();
            if (!faultStruck(after)) {
                SimState was = before_;
                if (after.buses[3] && was.buses[3]) (*after.buses[3])[0xAA] = (*was.buses[3])[0xAA];
                require(after.buses == was.buses && fileText(VlanFileName) == vlanFileBefore_);
            }
        }
        op_ = Op::None;
    }

    // "OK !" is shown: the switch holds what was applied.
    void checkApplied() {
        const SimState s = sim_.state();
        const SwitchImages& images = app_.link.images;
        const int lastChip = images.lastChip, ports = images.ports();
        const PortMask allPorts = ports >= 32 ? ~PortMask{0} : (PortMask{1} << ports) - 1;

        for (int c = 0; c <= lastChip; ++c) {
            const auto& chip = *s.buses[c];
            uint8_t sum = 0;
            for (unsigned a = 0; a <= ChecksumAddress; ++a) {
                sum = static_cast<uint8_t>(sum + chip[a]);
                require(chip[a] == images.ConfigImage[c][a]);
            }
            require(sum == 0);
        }

        switch (op_) {
            case Op::FactoryReset:
                for (int c = 0; c <= lastChip; ++c)
                    for (unsigned a = 0; a < 256; ++a)
                        require(a == ChecksumAddress || (*s.buses[c])[a] == images.DefaultImage[c][a]);
                break;

            case Op::StaticMac: {
                const Bank& bank0 = images.ConfigImage[0];
                for (int c = 0; c <= lastChip; ++c)
                    for (unsigned a = MacMarker; a < 256; ++a) require((*s.buses[c])[a] == bank0[a]);
                require((bank0[MacMarker] - MacMarker) % 8 == 0);
                const unsigned count = macCount(bank0[MacMarker]);
                for (unsigned i = 0; i < count; ++i) {
                    const unsigned e = MacTable + 8 * i;
                    const int p = bank0[e];
                    require(p < ports);
                    require(bank0[e + 1] == (trunkBit(s, p) ? 0x20 + p / 4 : p));
                    for (unsigned j = 0; j < i; ++j)  // of equal addresses one entry remains
                        require(!std::equal(&bank0[e + 2], &bank0[e + 8], &bank0[MacTable + 8 * j + 2]));
                }
                break;
            }

            case Op::Trunk:
                for (int g = 0; g < 2 * (lastChip + 1); ++g)
                    for (int m = 1; m < 4; ++m) require(trunkBit(s, 4 * g + m) == trunkBit(s, 4 * g));
                for (int p = 0; p < ports; ++p) {
                    PortMask expected = allPorts & ~(PortMask{1} << p);
                    if (trunkBit(s, p)) expected &= ~(PortMask{0xF} << (p & ~3));
                    require(maskOf(*s.buses[p / 8], p % 8) == expected);
                }
                // The stored static MAC entries point at the trunk of their
                // port exactly when the port is in one.
                for (int c = 0; c <= lastChip; ++c) {
                    const auto& chip = *s.buses[c];
                    const unsigned count = macCount(chip[MacMarker]);
                    if (count == 0) break;  // every chip holds the same table
                    for (unsigned i = 0; i < count; ++i) {
                        const int p = chip[MacTable + 8 * i];
                        if (p >= 32) continue;
                        const bool member = p < ports && trunkBit(s, p);
                        require(((chip[MacTable + 8 * i + 1] & 0x20) != 0) == member);
                    }
                }
                break;

            case Op::Vlan: {
                bool trunks = false;
                for (int p = 0; p < ports; ++p) trunks = trunks || trunkBit(s, p);
                for (int p = 0; p < ports; ++p) {
                    const PortMask mask = maskOf(*s.buses[p / 8], p % 8);
                    require((mask & ~allPorts) == 0 && (mask & (PortMask{1} << p)) == 0);
                    if (trunks) continue;
                    // Without trunks a mask is the union of the port's VLANs:
                    // never empty, and every port reaches those reaching it.
                    require(mask != 0);
                    for (int q = 0; q < ports; ++q)
                        require(((mask >> q) & 1) == ((maskOf(*s.buses[q / 8], q % 8) >> p) & 1));
                }
                break;
            }

            case Op::PortConfig:
                for (int c = 0; c <= lastChip; ++c)
                    for (int k = 0; k < 8; ++k) {
                        const unsigned a = 0x21 + 2 * unsigned(k);
                        const bool wasOn = configBefore_[c][a] & 0x40, on = images.ConfigImage[c][a] & 0x40;
                        if (on && !wasOn) require(hasStaticMac(images.ConfigImage[0], 8 * c + k));
                    }
                break;

            case Op::SystemConfig:
            case Op::None:
                break;
        }
    }

    Morvale& app_;
    SimSwitch& sim_;
    MemoryConsole& console_;
    Op op_ = Op::None;
    bool okSeen_ = false;
    SimState before_;
    Image configBefore_{};
    std::string vlanFileBefore_;
    size_t messagesBefore_ = 0;
};

ItemCallback& actionOf(Screen& screen) {
    auto it = std::find_if(screen.items.begin(), screen.items.end(),
                           [](const ScreenItem& item) { return item.type == ItemType::Action; });
    require(it != screen.items.end() && it->callback);
    return it->callback;
}

// Register accesses counted, so that no input runs for long: an EEPROM
// that never finishes a write makes every write poll to the program's
// limit, and a stream of APPLYs on it would take minutes.
class MeteredPort final : public PortIo {
public:
    explicit MeteredPort(PortIo& inner) : inner_(inner) {}
    uint8_t read(uint16_t address) override {
        ++accesses;
        return inner_.read(address);
    }
    void write(uint16_t address, uint8_t value) override {
        ++accesses;
        inner_.write(address, value);
    }
    bool hostHasNoPort() const override { return inner_.hostHasNoPort(); }
    uint64_t accesses = 0;

private:
    PortIo& inner_;
};
// A second or two of the simulated switch's work under the sanitizers: some
// 25 ordinary APPLYs, or two on an EEPROM that never finishes a write.
constexpr uint64_t AccessBudget = 5'000'000;

bool chipByteOwned(int address) {
    return address <= 0x02 || (address >= 0x20 && address <= 0x4F) || address >= 0x5E;
}
bool vlanByteOwned(int address) { return address <= 0x3F || address == 0xAA; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input in;
    if (!parse(data, size, in)) return 0;
    fuzzing::workDir();
    std::remove(DefaultsFileName);
    if (in.vlanFile)
        fuzzing::writeInput(VlanFileName, reinterpret_cast<const uint8_t*>(in.vlanText.data()), in.vlanText.size());
    else
        std::remove(VlanFileName);

    const Started& started = startedFor(in.choice);
    SimState initial = started.state;
    SwitchImages images = started.images;
    applyPatches(in, initial, &images);
    if (hashOf(data, size) % 16 == 0) checkAgainstProbe(in, started, initial, images);

    // The faults, from the end of start-up on.
    const uint64_t seen = initial.portReads + initial.portWrites;
    if (in.busyPolls) initial.writeBusyPolls = *in.busyPolls;
    if (in.writeCycleUs) initial.writeCycleUs = *in.writeCycleUs;
    if (in.cablePulledAfter) initial.cablePulledAfter = seen + *in.cablePulledAfter;
    if (in.sdaLowAfter) initial.sdaLowAfter = seen + *in.sdaLowAfter;
    for (uint8_t bus = 0; bus < 4; ++bus)
        if (in.stuckMask & (1u << bus)) initial.stuckBusy.push_back(bus);
    initial.writeProtect = in.protect;

    VirtualClock clock(started.clockMs);
    SimSwitch sim(initial, clock);
    PacedPort paced(sim, clock);
    MeteredPort port(paced);
    MemoryConsole console;
    std::ostringstream errors;
    bool leftMainMenu = false;
    {
        Morvale app(port, clock, console, errors);
        app.link.images = images;
        app.link.port.setPortBase(started.base);

        // Each operation is the one Action item (APPLY, or Yes) of its screen;
        // the model set-up copies the wrapped callbacks where it moves them.
        Watch watch(app, sim, console);
        ScreenCatalogue& c = app.catalogue;
        watch.wrap(actionOf(c.systemConfig), Op::SystemConfig);
        watch.wrap(actionOf(c.staticMac), Op::StaticMac);
        watch.wrap(actionOf(c.portConfig), Op::PortConfig);
        watch.wrap(actionOf(c.trunkPorts), Op::Trunk);
        watch.wrap(actionOf(c.vlanMapping), Op::Vlan);
        watch.wrap(actionOf(c.factoryReset), Op::FactoryReset);
        // MORVALE_FUZZ_TRACE=1 shows each status message with the register
        // accesses made since start-up, to place the fault points of seeds.
        static const bool trace = std::getenv("MORVALE_FUZZ_TRACE") != nullptr;
        std::string shown;
        // The keys go out one at a time, each when the program waits for it,
        // until they or the input's share of the work run out.
        size_t nextKey = 0;
        app.operationEnded = [&] {
            watch.userSees();
            if (console.pendingKeys() == 0 && nextKey < in.keyCount && port.accesses < AccessBudget)
                console.pushKey(in.keys[nextKey++]);
            if (!trace || console.rowText(ConsoleRows) == shown) return;
            shown = console.rowText(ConsoleRows);
            const SimState now = sim.state();
            std::fprintf(stderr, "%10llu  %s\n", static_cast<unsigned long long>(now.portReads + now.portWrites - seen),
                         shown.substr(0, shown.find_last_not_of(' ') + 1).c_str());
        };

        try {
            app.setupScreens();
            app.engine.runScreen(app.catalogue.mainMenu);
            app.finish();
            leftMainMenu = true;
        } catch (const KeysExhausted&) {
        } catch (const ProgramExit& exit) {
            require(exit.status == 0 && exit.switchReleased);
            leftMainMenu = true;  // System Reset released the switch
        }
    }

    if (std::getenv("MORVALE_FUZZ_TRACE") && std::getenv("MORVALE_FUZZ_TRACE")[0] == '2')
        for (int r = 1; r <= ConsoleRows; ++r) std::fprintf(stderr, "|%s|\n", console.rowText(r).c_str());
    require(!console.lastCellWritten());
    require(fuzzing::screenIsPrintable(console));
    const SimState after = sim.state();
    require(after.runningAccesses == 0);
    require(after.protocolViolations == 0);  // the line timing holds on every path
    // Every byte operation completes, unless a line fault cut it off.
    require(after.abortedTransactions == 0 || faultStruck(after));
    require(!leftMainMenu || after.resetLine == 1 || cablePulled(after));  // released on the way out

    const auto& messages = console.statusMessages();
    const bool factoryReset = std::find(messages.begin(), messages.end(), "Factory reset ......") != messages.end();
    if (!factoryReset) {
        for (int bus = 0; bus < 4; ++bus) {
            if (!initial.buses[bus]) continue;
            const bool isVlanEeprom = bus > images.lastChip;
            for (int a = 0; a < 256; ++a) {
                if ((*initial.buses[bus])[a] == (*after.buses[bus])[a]) continue;
                require(isVlanEeprom ? vlanByteOwned(a) : chipByteOwned(a));
            }
        }
    }
    return 0;
}
