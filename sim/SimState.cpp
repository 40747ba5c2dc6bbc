/*
 * Converts a simulated switch's state to text and back, and runs the morvale-sim commands create
 * and show on top of that. Text goes line by line through StateParser, which fills a SimState and
 * stops at the first problem; its callers put the line number, and the path where they have it, in
 * front of the message. formatStateFile writes keys that StateParser::handle reads, so a key added
 * to one must be added to the other. A bus line makes parsing stateful: the next sixteen lines
 * with content must be that bus's rows. create runs from factoryFreshSwitch to saveStateFile, show
 * from loadStateFile to describeSwitch.
 */
#include "sim/SimState.h"

#include <algorithm>
#include <limits>
#include <ostream>
#include <sstream>
#include <string_view>

#include "access/SwitchConfiguration.h"
#include "access/SwitchLayout.h"
#include "access/VlanFile.h"
#include "platform/NumberText.h"
#include "platform/Printable.h"
#include "sim/FactoryContents.h"

namespace morvale {

namespace {

// --- state file parsing -----------------------------------------------------

constexpr std::string_view Whitespace = " \t\r\v\f";

// A token quoted for an error message: printable, one line, bounded.
std::string shownToken(std::string_view token) {
    // The cut is made on the raw token before printable sees it, so the limit counts input bytes:
    // a token of 40 bytes is shown whole, one of 41 as its first 40 and three dots.
    constexpr size_t MaxShown = 40;
    std::string shown = "'";
    shown.append(printable(token.substr(0, MaxShown))).append(token.size() > MaxShown ? "...'" : "'");
    return shown;
}

// The views point into the caller's text and are valid only while it lives. A line of nothing but
// whitespace gives an empty list, by which the parser recognises lines to skip.
std::vector<std::string_view> tokens(std::string_view line) {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (true) {
        i = line.find_first_not_of(Whitespace, i);
        if (i == std::string_view::npos) break;
        size_t end = line.find_first_of(Whitespace, i);
        // The last token has no whitespace behind it and runs to the end of the line; the next
        // search then starts at line.size(), finds nothing and ends the loop.
        if (end == std::string_view::npos) end = line.size();
        out.push_back(line.substr(i, end - i));
        i = end;
    }
    return out;
}

// Takes digits only, so a sign, a space or an empty text fails, while leading zeros pass. `value`
// is written only on success, which lets callers pass a field of the state directly.
bool parseDecimal(std::string_view text, uint64_t max, uint64_t& value) {
    if (text.empty()) return false;
    uint64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        const unsigned digit = static_cast<unsigned>(c - '0');
        // Tests v * 10 + digit <= max without computing it, so nothing overflows even when max is
        // the largest uint64_t. The digit is compared first because max - digit would wrap around
        // below zero. With max 3 and "12": v is 1, digit is 2, (3 - 2) / 10 is 0, and 1 > 0
        // refuses it.
        if (digit > max || v > (max - digit) / 10) return false;
        v = v * 10 + digit;
    }
    value = v;
    return true;
}

bool parseHex(std::string_view text, uint64_t max, uint64_t& value) {
    // The prefix goes only when something follows it; a bare "0x" keeps it and fails at the x.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text.remove_prefix(2);
    if (text.empty()) return false;
    uint64_t v = 0;
    for (char c : text) {
        const int d = hexDigit(c);
        if (d < 0) return false;
        // The same bound as in parseDecimal, in base 16. With max 0xFF and "100": after two digits
        // v is 16, (255 - 0) / 16 is 15, so the third digit is refused.
        if (static_cast<uint64_t>(d) > max || v > (max - static_cast<unsigned>(d)) / 16) return false;
        v = v * 16 + static_cast<unsigned>(d);
    }
    value = v;
    return true;
}

// The position is kept apart from the problem so that each caller can word its own prefix. Lines
// count from 1.
struct ParseError {
    size_t line = 0;
    std::string problem;
};

// One object parses one text: parse does not reset bus_ and rowsLeft_, so after a failure inside a
// bus section a second call would still wait for rows.
class StateParser {
public:
    // Outside bus sections the keys may come in any order. A key that is absent leaves the
    // SimState default, a repeated single-value key overwrites the earlier value, and repeated
    // stuck-busy and write-protect lines add up.
    std::optional<SimState> parse(const std::string& text, ParseError& error) {
        SimState state;
        // Buses appear only through their sections.
        state.buses = {};
        size_t lineNo = 0;
        size_t pos = 0;
        while (pos < text.size()) {
            // Counted before blank and comment lines are skipped, so that the number in an error
            // matches the line in the file.
            ++lineNo;
            size_t end = text.find('\n', pos);
            // The last line may lack its newline. When it has one, pos equals the text's size
            // afterwards and no empty extra line is counted.
            if (end == std::string::npos) end = text.size();
            std::string_view line(text.data() + pos, end - pos);
            pos = end + 1;
            // A '#' cuts the line wherever it stands, even inside a word, so no value can contain
            // one.
            const size_t hash = line.find('#');
            if (hash != std::string_view::npos) line = line.substr(0, hash);
            const auto words = tokens(line);
            if (words.empty()) continue;
            std::string problem;
            if (!handle(state, words, problem)) {
                error = {lineNo, problem};
                return std::nullopt;
            }
        }
        // The text ended inside a bus section, which no later line can report, so the error names
        // the line after the last. With three rows read rowsLeft_ is 13, and 16 - 13 = 3 gives the
        // label 30.
        if (rowsLeft_ > 0) {
            error = {lineNo + 1,
                     "missing row " + rowLabel(16 - rowsLeft_) + " of bus " + std::to_string(bus_) + " (end of file)"};
            return std::nullopt;
        }
        return state;
    }

private:
    static std::string rowLabel(size_t row) {
        static constexpr char Hex[] = "0123456789abcdef";
        // The braces make a string of these two characters; parentheses would take the first one
        // as a repeat count. `row` must be 0 to 15; row 10 gives "a0", the offset of its first
        // byte.
        return std::string{Hex[row], '0'};
    }

    // Applies one line, which must have at least one word. On false `problem` is set, and the
    // state may be half changed, which does not matter because parse drops it.
    bool handle(SimState& state, const std::vector<std::string_view>& words, std::string& problem) {
        const std::string_view key = words[0];
        const bool looksLikeRow = key.size() >= 2 && key.back() == ':';
        // Tested before the keys, so that a section cannot be interrupted by a setting and a
        // forgotten row is reported where it is missed.
        if (rowsLeft_ > 0) {
            const size_t expected = 16 - rowsLeft_;
            if (!looksLikeRow) {
                problem = "missing row " + rowLabel(expected) + " of bus " + std::to_string(bus_);
                return false;
            }
            return handleRow(state, words, expected, problem);
        }
        if (looksLikeRow) {
            problem = "row " + shownToken(key) + " outside a bus section";
            return false;
        }
        const size_t args = words.size() - 1;
        auto needArgs = [&](size_t n) {
            if (args == n) return true;
            problem = std::string(key) + (args < n ? ": missing value" : ": unexpected " + shownToken(words[n + 1]));
            return false;
        };
        auto decimal = [&](std::string_view text, uint64_t max, uint64_t& out) {
            if (parseDecimal(text, max, out)) return true;
            problem = "bad number " + shownToken(text) + " for " + std::string(key) + " (decimal, 0 to " +
                      std::to_string(max) + ")";
            return false;
        };
        // The limit of 3 keeps the result a valid index into the four-element arrays of the state.
        auto busNumber = [&](std::string_view text, uint8_t& out) {
            uint64_t v = 0;
            if (!parseDecimal(text, 3, v)) {
                problem = "bad bus " + shownToken(text) + " for " + std::string(key) + " (0 to 3)";
                return false;
            }
            out = static_cast<uint8_t>(v);
            return true;
        };
        constexpr uint64_t U64 = std::numeric_limits<uint64_t>::max();
        // Used for fields narrower than 64 bits and for the optional ones. The maximum passed with
        // each narrow field fits its type, so the casts below lose nothing.
        uint64_t v = 0;
        if (key == "model-code") {
            if (!needArgs(1) || !decimal(words[1], 3, v)) return false;
            state.modelCode = static_cast<uint8_t>(v);
        } else if (key == "full-duplex-sense") {
            if (!needArgs(1) || !decimal(words[1], 1, v)) return false;
            state.fullDuplexSense = static_cast<uint8_t>(v);
        } else if (key == "port-base") {
            if (!needArgs(1)) return false;
            if (!parseHex(words[1], 0xFFFF, v)) {
                problem = "bad number " + shownToken(words[1]) + " for port-base (hex, 0 to ffff)";
                return false;
            }
            state.portBase = static_cast<uint16_t>(v);
        } else if (key == "write-busy-polls") {
            if (!needArgs(1) || !decimal(words[1], std::numeric_limits<uint32_t>::max(), v)) return false;
            state.writeBusyPolls = static_cast<uint32_t>(v);
        } else if (key == "write-cycle-us") {
            if (!needArgs(1) || !decimal(words[1], std::numeric_limits<uint32_t>::max(), v)) return false;
            state.writeCycleUs = static_cast<uint32_t>(v);
        } else if (key == "reset-line") {
            if (!needArgs(1) || !decimal(words[1], 1, v)) return false;
            state.resetLine = static_cast<uint8_t>(v);
        } else if (key == "reset-releases") {
            if (!needArgs(1) || !decimal(words[1], U64, state.resetReleases)) return false;
        } else if (key == "running-accesses") {
            if (!needArgs(1) || !decimal(words[1], U64, state.runningAccesses)) return false;
        } else if (key == "port-reads") {
            if (!needArgs(1) || !decimal(words[1], U64, state.portReads)) return false;
        } else if (key == "port-writes") {
            if (!needArgs(1) || !decimal(words[1], U64, state.portWrites)) return false;
        } else if (key == "protocol-violations") {
            if (!needArgs(1) || !decimal(words[1], U64, state.protocolViolations)) return false;
        } else if (key == "byte-writes") {
            uint8_t bus = 0;
            // The order matters: byteWrites[bus] is chosen only after busNumber has set bus, which
            // the short-circuit || guarantees.
            if (!needArgs(2) || !busNumber(words[1], bus) || !decimal(words[2], U64, state.byteWrites[bus]))
                return false;
        } else if (key == "aborted-transactions") {
            if (!needArgs(1) || !decimal(words[1], U64, state.abortedTransactions)) return false;
        } else if (key == "cable-pulled-after") {
            if (!needArgs(1) || !decimal(words[1], U64, v)) return false;
            // Read through v so that the optional gets a value only from a good number. 0 is a
            // valid setting and differs from an absent one.
            state.cablePulledAfter = v;
        } else if (key == "sda-low-after" || key == "unplug-after") {
            // unplug-after: the name of this fault in files of earlier versions.
            if (!needArgs(1) || !decimal(words[1], U64, v)) return false;
            // formatStateFile writes this field under sda-low-after only, so a file using the
            // other name changes its key when it is saved again.
            state.sdaLowAfter = v;
        } else if (key == "stuck-busy") {
            uint8_t bus = 0;
            if (!needArgs(1) || !busNumber(words[1], bus)) return false;
            state.stuckBusy.push_back(bus);
        } else if (key == "write-protect") {
            WriteProtect range;
            if (!needArgs(2) || !busNumber(words[1], range.bus)) return false;
            if (!parseRange(words[2], range)) {
                problem = "bad range " + shownToken(words[2]) + " for write-protect (hex FIRST-LAST, 00 to ff)";
                return false;
            }
            state.writeProtect.push_back(range);
        } else if (key == "bus") {
            uint8_t bus = 0;
            if (!needArgs(1) || !busNumber(words[1], bus)) return false;
            if (state.buses[bus]) {
                problem = "duplicate bus " + std::to_string(bus);
                return false;
            }
            // The optional must hold an array before the first row arrives, because handleRow
            // dereferences it. Setting bus_ and rowsLeft_ then sends the next sixteen lines with
            // content to handleRow.
            state.buses[bus].emplace();
            state.buses[bus]->fill(0);
            bus_ = bus;
            rowsLeft_ = 16;
        } else {
            problem = "unknown key " + shownToken(key);
            return false;
        }
        return true;
    }

    // Both ends are inclusive and a single number is a range of one byte: "40" gives 0x40 to 0x40.
    // "40-30" and "-40" are refused, the latter for its empty first half. The range is written
    // only once both ends are good.
    static bool parseRange(std::string_view text, WriteProtect& range) {
        uint64_t first = 0, last = 0;
        const size_t dash = text.find('-');
        if (dash == std::string_view::npos) {
            if (!parseHex(text, 0xFF, first)) return false;
            last = first;
        } else if (!parseHex(text.substr(0, dash), 0xFF, first) || !parseHex(text.substr(dash + 1), 0xFF, last)) {
            return false;
        }
        if (first > last) return false;
        range.first = static_cast<uint8_t>(first);
        range.last = static_cast<uint8_t>(last);
        return true;
    }

    bool handleRow(SimState& state, const std::vector<std::string_view>& words, size_t expected, std::string& problem) {
        const std::string_view label = words[0].substr(0, words[0].size() - 1);
        uint64_t offset = 0;
        // The label is compared by value, not by spelling, so "10:" and "0x10:" both serve for row
        // 1.
        if (!parseHex(label, 0xFF, offset) || offset != static_cast<uint64_t>(expected) * 16) {
            problem = "out-of-order row " + shownToken(words[0]) + " of bus " + std::to_string(bus_) + " (expected " +
                      rowLabel(expected) + ":)";
            return false;
        }
        // The label and sixteen bytes.
        if (words.size() != 17) {
            problem = "row " + rowLabel(expected) + " of bus " + std::to_string(bus_) + " has " +
                      std::to_string(words.size() - 1) + " bytes, expected 16";
            return false;
        }
        auto& bytes = *state.buses[bus_];
        for (size_t i = 0; i < 16; ++i) {
            uint64_t b = 0;
            if (!parseHex(words[1 + i], 0xFF, b)) {
                problem = "bad byte " + shownToken(words[1 + i]) + " in row " + rowLabel(expected) + " of bus " +
                          std::to_string(bus_);
                return false;
            }
            // Row 10, column 3 lands at 10 * 16 + 3 = 163, which is offset a3.
            bytes[expected * 16 + i] = static_cast<uint8_t>(b);
        }
        // Counted only once the whole row is in; at zero the section is complete and keys are
        // accepted again.
        --rowsLeft_;
        return true;
    }

    // Meaningful only while rowsLeft_ is above zero.
    uint8_t bus_ = 0;
    size_t rowsLeft_ = 0;  // rows still due in the current bus section
};

std::optional<SimState> parseWithLine(const std::string& text, ParseError& error) {
    // A fresh parser for each text, so no section state carries over.
    StateParser parser;
    return parser.parse(text, error);
}

// --- formatting helpers -----------------------------------------------------

std::string hex2(unsigned v) {
    // Shows the low eight bits as exactly two digits, 5 as "05", which keeps the rows of a bus
    // section aligned.
    static constexpr char Hex[] = "0123456789abcdef";
    return std::string{Hex[(v >> 4) & 15], Hex[v & 15]};
}

// Without prefix or leading zeros; the state file adds its own 0x.
std::string hexNumber(unsigned v) {
    std::ostringstream out;
    out << std::hex << v;
    return out.str();
}

}  // namespace

SimState factoryFreshSwitch(int ports, bool vlanEeprom, bool fullDuplex, uint16_t portBase) {
    SimState state;
    // One chip for each eight ports, three at most: 8 gives 1, 16 gives 2, 24 gives 3. One chip is
    // model code 0, while two and three chips have their own number as code; code 1 is not
    // produced here.
    int chips = ports <= 8 ? 1 : ports <= 16 ? 2 : 3;
    state.modelCode = static_cast<uint8_t>(chips == 1 ? 0 : chips == 2 ? 2 : 3);
    // The sense is inverted: 0 means the switch has the Full Duplex setting, as describeSwitch
    // also reads it.
    state.fullDuplexSense = fullDuplex ? 0 : 1;
    state.portBase = portBase;
    // The chips take buses 0 to chips - 1 with identical contents. With three at most, bus 3 stays
    // free for the VLAN EEPROM.
    std::fill_n(state.buses.begin(), chips, factoryChip(chips));
    if (vlanEeprom) state.buses[3] = std::array<uint8_t, 256>{};
    return state;
}

// `error` is touched only on failure.
std::optional<SimState> parseStateFile(const std::string& text, std::string& error) {
    ParseError e;
    auto state = parseWithLine(text, e);
    if (!state) error = "line " + std::to_string(e.line) + ": " + e.problem;
    return state;
}

// Optional lines are left out only where the parser's default says the same, so a state whose
// fields lie in the parser's ranges reads back equal. Comments and key order of a file loaded
// earlier are not kept.
std::string formatStateFile(const SimState& state) {
    std::string out;
    out += "# morvale simulated switch (see morvale-sim(1))\n";
    out += "model-code " + std::to_string(state.modelCode) + "\n";
    out += "full-duplex-sense " + std::to_string(state.fullDuplexSense) + "\n";
    out += "port-base 0x" + hexNumber(state.portBase) + "\n";
    out += "write-busy-polls " + std::to_string(state.writeBusyPolls) + "\n";
    out += "write-cycle-us " + std::to_string(state.writeCycleUs) + "\n";
    out += "reset-line " + std::to_string(state.resetLine) + "\n";
    out += "reset-releases " + std::to_string(state.resetReleases) + "\n";
    out += "running-accesses " + std::to_string(state.runningAccesses) + "\n";
    out += "port-reads " + std::to_string(state.portReads) + "\n";
    out += "port-writes " + std::to_string(state.portWrites) + "\n";
    out += "protocol-violations " + std::to_string(state.protocolViolations) + "\n";
    // A count is written for a bus with a device even when it is 0, and for a bus without one only
    // when it is not 0.
    for (unsigned b = 0; b < 4; ++b)
        if (state.buses[b] || state.byteWrites[b])
            out += "byte-writes " + std::to_string(b) + " " + std::to_string(state.byteWrites[b]) + "\n";
    for (const WriteProtect& p : state.writeProtect)
        out += "write-protect " + std::to_string(p.bus) + " " + hex2(p.first) + "-" + hex2(p.last) + "\n";
    // Tests whether the fault is set, not its number, so a fault after 0 accesses is written too.
    if (state.cablePulledAfter) out += "cable-pulled-after " + std::to_string(*state.cablePulledAfter) + "\n";
    if (state.sdaLowAfter) out += "sda-low-after " + std::to_string(*state.sdaLowAfter) + "\n";
    for (uint8_t bus : state.stuckBusy) out += "stuck-busy " + std::to_string(bus) + "\n";
    if (state.abortedTransactions) out += "aborted-transactions " + std::to_string(state.abortedTransactions) + "\n";
    for (unsigned b = 0; b < 4; ++b) {
        if (!state.buses[b]) continue;
        out += "bus " + std::to_string(b) + "\n";
        const auto& bytes = *state.buses[b];
        for (unsigned row = 0; row < 16; ++row) {
            out += hex2(row * 16) + ":";
            for (unsigned i = 0; i < 16; ++i) {
                out += ' ';
                out += hex2(bytes[row * 16 + i]);
            }
            out += '\n';
        }
    }
    return out;
}

std::optional<SimState> parseStateFileOf(const std::string& path, const std::string& text, std::string& error) {
    ParseError e;
    auto state = parseWithLine(text, e);
    if (!state) error = printable(path) + ":" + std::to_string(e.line) + ": " + e.problem;
    return state;
}

std::optional<SimState> loadStateFile(const std::string& path, std::string& error) {
    const FileRead file = readRegularFile(path);
    // Any status but Read ends here with the reader's own message, a file that is not there
    // included.
    if (file.status != FileRead::Read) {
        error = file.problem;
        return std::nullopt;
    }
    return parseStateFileOf(path, file.text, error);
}

bool saveStateFile(const std::string& path, const SimState& state, std::string& error, ReplaceMode mode) {
    return replaceFile(path, formatStateFile(state), error, mode) == 0;
}

std::string describeSwitch(const SimState& state, const layout::VlanStoreEntries& vlanFile) {
    ConfigurationSource source;
    // The source holds pointers into `state`, so it must be decoded while the state is alive and
    // unchanged; it does not leave this function.
    source.modelCode = state.modelCode;
    // Only the buses that the model code assigns to chips are looked at. One of them without a
    // device is passed on as a null pointer.
    for (size_t c = 0; c < static_cast<size_t>(layout::chipsOfModel(state.modelCode)); ++c)
        source.chips[c] = state.buses[c] ? &*state.buses[c] : nullptr;
    source.fullDuplexSetting = state.fullDuplexSense == 0;
    const auto& vlanEeprom = state.buses[layout::VlanBus];
    source.vlanStore = vlanEeprom ? layout::VlanStorePlace::VlanEeprom : layout::VlanStorePlace::VlanFile;
    // `vlanFile` counts only when bus 3 has no device.
    source.vlanEntries = vlanEeprom ? layout::vlanEepromEntries(*vlanEeprom) : vlanFile;

    std::ostringstream out;
    out << configurationText(decodeConfiguration(source));
    // What only the simulated switch knows.
    out << "port-base: " << hexNumber(state.portBase) << "\n";
    out << "vlan-eeprom: " << (vlanEeprom ? "present" : "absent") << "\n";
    // The int() is needed because a stream prints a uint8_t as a character; the same holds for the
    // bus numbers below.
    out << "reset-line: " << int(state.resetLine) << (state.resetLine ? " (switch running)" : " (switch held in reset)")
        << "\n";
    out << "write-busy-polls: " << state.writeBusyPolls << "\n";
    out << "write-cycle-us: " << state.writeCycleUs << "\n";
    for (const WriteProtect& p : state.writeProtect)
        out << "write-protect bus " << int(p.bus) << ": " << hex2(p.first) << "-" << hex2(p.last) << "\n";
    if (state.cablePulledAfter) out << "cable-pulled-after: " << *state.cablePulledAfter << "\n";
    if (state.sdaLowAfter) out << "sda-low-after: " << *state.sdaLowAfter << "\n";
    for (uint8_t bus : state.stuckBusy) out << "stuck-busy bus " << int(bus) << "\n";
    out << "reset-releases: " << state.resetReleases << "\n";
    out << "running-accesses: " << state.runningAccesses << "\n";
    out << "port-reads: " << state.portReads << "\n";
    out << "port-writes: " << state.portWrites << "\n";
    out << "aborted-transactions: " << state.abortedTransactions << "\n";
    out << "protocol-violations: " << state.protocolViolations << "\n";
    for (unsigned b = 0; b < 4; ++b)
        if (state.buses[b] || state.byteWrites[b])
            out << "byte-writes bus " << b << ": " << state.byteWrites[b] << "\n";
    return out.str();
}

namespace {

constexpr const char* SimUsage =
    "usage: morvale-sim create FILE [--ports=8|16|24] [--no-vlan-eeprom] [--no-full-duplex] [--port-base=HEX]\n"
    "       morvale-sim show FILE\n"
    "       morvale-sim --help | --version\n";

// Printed straight after SimUsage, hence the empty first line. The defaults named here must agree
// with those in createCommand.
constexpr const char* SimHelp =
    "\n"
    "Creates and shows simulated switches for morvale --simulate=FILE.\n"
    "\n"
    "  create FILE        a factory-fresh switch in FILE (never overwrites a file)\n"
    "    --ports=N        8, 16 or 24 ports (default 24)\n"
    "    --no-vlan-eeprom no VLAN EEPROM on bus 3\n"
    "    --no-full-duplex the switch has no Full Duplex setting\n"
    "    --port-base=HEX  the base the cable is plugged into (default 378)\n"
    "  show FILE          the switch's state in words\n";

// Returns the exit status so that callers can report and return in one statement.
int usageError(std::ostream& err, const std::string& problem) {
    err << "morvale-sim: " << problem << "\n" << SimUsage;
    return 1;
}

// Options and FILE may come in any order and the last of a repeated option wins. Nothing is
// written before all arguments have been accepted.
int createCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    int ports = 24;
    bool vlanEeprom = true, fullDuplex = true;
    uint16_t portBase = 0x378;
    std::optional<std::string> path;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        // rfind with position 0 tests for a prefix; the 8 below is the length of "--ports=", as 12
        // is that of "--port-base=".
        if (a.rfind("--ports=", 0) == 0) {
            const std::string v = a.substr(8);
            // Only these exact spellings pass, so std::stoi cannot throw on the value.
            if (v == "8" || v == "16" || v == "24")
                ports = std::stoi(v);
            else
                return usageError(err, "bad port count " + shownToken(v) + " (8, 16 or 24)");
        } else if (a == "--no-vlan-eeprom") {
            vlanEeprom = false;
        } else if (a == "--no-full-duplex") {
            fullDuplex = false;
        } else if (a.rfind("--port-base=", 0) == 0) {
            uint64_t v = 0;
            if (!parseHex(a.substr(12), 0xFFFF, v))
                return usageError(err, "bad port base " + shownToken(a.substr(12)) + " (hex, 0 to ffff)");
            portBase = static_cast<uint16_t>(v);
        } else if (a.size() > 1 && a[0] == '-') {
            // A lone "-" does not come here but is taken as FILE. A name that begins with a dash
            // has to be given with a directory, such as ./-name.
            return usageError(err, "unknown option " + shownToken(a));
        } else if (path) {
            return usageError(err, "more than one FILE");
        } else {
            path = a;
        }
    }
    if (!path) return usageError(err, "create needs a FILE");
    // Anything already there, a dangling symbolic link too, is never overwritten.
    std::string error;
    if (!saveStateFile(*path, factoryFreshSwitch(ports, vlanEeprom, fullDuplex, portBase), error,
                       ReplaceMode::CreateOnly)) {
        // The hint depends on the wording of the message from replaceFile; if that ending changes,
        // only the hint disappears.
        err << "morvale-sim: " << error << (error.ends_with(": already exists") ? ", not overwritten" : "") << "\n";
        return 1;
    }
    out << "created " << printable(*path) << ": " << ports << "-port switch on " << hexNumber(portBase)
        << (vlanEeprom ? ", VLAN EEPROM" : ", no VLAN EEPROM")
        << (fullDuplex ? ", Full Duplex setting" : ", no Full Duplex setting") << "\n";
    return 0;
}

int showCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.size() != 2) return usageError(err, "show needs exactly one FILE");
    std::string error;
    auto state = loadStateFile(args[1], error);
    if (!state) {
        // No program name in front, because the message already begins with the file it concerns.
        err << error << "\n";
        return 1;
    }
    // Without a VLAN EEPROM the VLANs are where morvale keeps them then: the
    // VLAN file of the current directory.
    layout::VlanStoreEntries vlanFile{};
    if (!state->buses[layout::VlanBus]) {
        const FileRead file = readRegularFile(VlanFileName);
        // Only a refused file stops the command. When there is no VLAN file to read, the entries
        // keep their initial values and the switch is still shown.
        if (file.status == FileRead::Refused) {
            err << "morvale-sim: " << file.problem << "\n";
            return 1;
        }
        if (file.status == FileRead::Read) parseVlanFile(file.text, vlanFile);
    }
    out << describeSwitch(*state, vlanFile);
    return 0;
}

}  // namespace

// Only the first argument selects the action, so whatever follows --help or --version is ignored.
// The status is 0 on success and 1 on any failure.
int runSimCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.empty()) return usageError(err, "no command");
    if (args[0] == "--help" || args[0] == "-h") {
        out << SimUsage << SimHelp;
        return 0;
    }
    if (args[0] == "--version") {
        // MORVALE_VERSION must be a macro for a string literal, since the compiler joins it to its
        // neighbours.
        out << "morvale-sim " MORVALE_VERSION "\n";
        return 0;
    }
    if (args[0] == "create") return createCommand(args, out, err);
    if (args[0] == "show") return showCommand(args, out, err);
    return usageError(err, "unknown command " + shownToken(args[0]));
}

}  // namespace morvale
