// The state file: its format, its parser's defaults and errors, loading and
// atomic saving.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "access/SwitchLink.h"
#include "rig/TestDir.h"
#include "sim/SimState.h"
#include "sim/SimSwitch.h"

namespace morvale {
namespace {

using testing::TempDir;

// Binary mode keeps the bytes exactly as they are on disk. A file that cannot be opened reads as
// an empty string.
std::string readFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Replaces any earlier contents. The stream closes on return, so the text can be loaded at once.
void writeFile(const std::filesystem::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary);
    out << text;
}

// Sixteen rows of zero bytes, as they follow a `bus` line.
// Each row is 52 characters with its newline.
std::string zeroRows() {
    std::string out;
    const char* labels[] = {"00", "10", "20", "30", "40", "50", "60", "70",
                            "80", "90", "a0", "b0", "c0", "d0", "e0", "f0"};
    for (const char* l : labels) {
        out += l;
        out += ":";
        // A label with its colon is 3 characters, sixteen times " 00" is 48, and the newline makes
        // 52; the tests that cut the text after whole rows rely on this width.
        for (int i = 0; i < 16; ++i) out += " 00";
        out += "\n";
    }
    return out;
}

// Moves the settings off their defaults, many of them to the largest value their type holds, so
// that a key that is dropped, truncated or swapped shows up in a comparison.
SimState everythingSet() {
    SimState s = factoryFreshSwitch(16, false, false, 0x3BC);
    // A fresh 16-port switch has model code 2; the code is a setting of its own and need not agree
    // with the buses present.
    s.modelCode = 1;
    s.writeBusyPolls = 4294967295u;
    s.writeCycleUs = 10000;
    s.resetLine = 0;
    s.resetReleases = 7;
    s.runningAccesses = 18446744073709551615ull;
    s.portReads = 123456789;
    s.portWrites = 987654321;
    s.protocolViolations = 2;
    // Bus 1 has no device and no count; bus 3 has a count and no device.
    s.byteWrites = {5, 0, 18446744073709551615ull, 7};
    s.writeProtect = {{1, 0x30, 0x4F}, {0, 0x5E, 0x5E}, {1, 0x00, 0xFF}};
    s.cablePulledAfter = 18446744073709551615ull;
    // Zero is a real setting here and differs from not set: the key must be written with 0,
    // whereas a fresh switch has no such line.
    s.sdaLowAfter = 0;
    // Neither sorted nor ascending, so the test of the key order can tell that the list keeps its
    // own order.
    s.stuckBusy = {2, 0};
    s.abortedTransactions = 3;
    s.buses[1].reset();
    s.buses[2].emplace();
    // Byte i holds 255 - i, so each position has its own value and a shifted or exchanged row
    // cannot go unnoticed. Row 00 runs from ff down to f0, row f0 from 0f down to 00.
    for (int i = 0; i < 256; ++i) (*s.buses[2])[i] = static_cast<uint8_t>(255 - i);
    return s;
}

TEST(StateFileFormat, FormattedStateParsesBackToTheSameState) {
    // From the default state without devices to one with the optional settings in use.
    const std::vector<SimState> states = {SimState{}, factoryFreshSwitch(), factoryFreshSwitch(8, false),
                                          everythingSet()};
    for (size_t i = 0; i < states.size(); ++i) {
        SCOPED_TRACE("state " + std::to_string(i));
        std::string error;
        const auto parsed = parseStateFile(formatStateFile(states[i]), error);
        // Stops here on failure, since the comparison dereferences the result.
        ASSERT_TRUE(parsed) << error;
        EXPECT_EQ(*parsed, states[i]);
    }
}

TEST(StateFileFormat, KeysComeInTheDocumentedOrderAndRowsInHex) {
    const std::string text = formatStateFile(everythingSet());
    // Lines may lie between these, such as the remaining rows; only the relative order is checked.
    const std::vector<std::string> order = {
        "model-code 1",          "full-duplex-sense 1",
        "port-base 0x3bc",       "write-busy-polls 4294967295",
        "write-cycle-us 10000",  "reset-line 0",
        "reset-releases 7",      "running-accesses 18446744073709551615",
        "port-reads 123456789",  "port-writes 987654321",
        "protocol-violations 2",
        "byte-writes 0 5",       "byte-writes 2 18446744073709551615",
        "byte-writes 3 7",
        "write-protect 1 30-4f", "write-protect 0 5e-5e",
        "write-protect 1 00-ff", "cable-pulled-after 18446744073709551615",
        "sda-low-after 0",
        "stuck-busy 2",          "stuck-busy 0",
        "aborted-transactions 3", "bus 0",
        "00: 18 08 ff 30 00 00 00 00 00 00 00 00 00 00 00 00",
        "bus 2",                 "00: ff fe fd fc fb fa f9 f8 f7 f6 f5 f4 f3 f2 f1 f0",
        "f0: 0f 0e 0d 0c 0b 0a 09 08 07 06 05 04 03 02 01 00",
    };
    size_t at = 0;
    for (const std::string& line : order) {
        // Both newlines are part of the search, so only a whole line matches. This also means that
        // model-code cannot be the first line of the file; something has to stand before it.
        const size_t found = text.find("\n" + line + "\n", at == 0 ? 0 : at - 1);
        ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line << "\n" << text;
        // This is the position of the newline that closes the match. It also opens the next line,
        // so the next search must not start behind it. For "model-code 1" found at p, it is p + 12
        // + 1.
        at = found + line.size() + 1;
    }
    // Bus 1 has no device, and bus 3 has only a count, which must not produce a section.
    EXPECT_EQ(text.find("bus 1"), std::string::npos);
    EXPECT_EQ(text.find("bus 3"), std::string::npos);
    EXPECT_EQ(text.find("byte-writes 1"), std::string::npos) << "no device and nothing counted";
}

TEST(StateFileFormat, EveryDeviceHasItsByteWritesCount) {
    const std::string text = formatStateFile(factoryFreshSwitch(16));
    for (const char* line : {"\nbyte-writes 0 0\n", "\nbyte-writes 1 0\n", "\nbyte-writes 3 0\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << text;
    // Without a newline or a count in the pattern, a line for bus 2 is caught whatever its number.
    // Bus 3 is the VLAN EEPROM and does have a count.
    EXPECT_EQ(text.find("byte-writes 2"), std::string::npos) << "a 16-port switch has no chip on bus 2";
}

TEST(StateFileFormat, FaultKeysAppearOnlyWhenSet) {
    const std::string text = formatStateFile(factoryFreshSwitch());
    // Absence is tested on the bare key, so a fault written with a zero or empty value would fail
    // as well.
    for (const char* key : {"write-protect", "cable-pulled-after", "sda-low-after", "unplug-after", "stuck-busy",
                            "aborted-transactions"})
        EXPECT_EQ(text.find(key), std::string::npos) << key;
    EXPECT_NE(text.find("\nbus 3\n"), std::string::npos);
}

TEST(StateFileParse, MissingKeysTakeTheirDefaults) {
    std::string error;
    // Empty text is a valid file and not an error.
    auto empty = parseStateFile("", error);
    ASSERT_TRUE(empty) << error;
    EXPECT_EQ(*empty, SimState{});
    // The defaults are also spelled out as numbers, because a comparison with SimState{} alone
    // would go along with any change to them.
    EXPECT_EQ(empty->modelCode, 3);
    EXPECT_EQ(empty->portBase, 0x378);
    EXPECT_EQ(empty->writeBusyPolls, 1u);
    EXPECT_EQ(empty->writeCycleUs, 0u);
    EXPECT_EQ(empty->protocolViolations, 0u);
    EXPECT_EQ(empty->resetLine, 1);
    EXPECT_EQ(empty->byteWrites, (std::array<uint64_t, 4>{})) << "files from before the count load with 0";
    for (int b = 0; b < 4; ++b) EXPECT_FALSE(empty->buses[b]) << "a bus without a section has no device";

    // A comment line and a blank line are skipped. The bus section needs all sixteen rows, even if
    // they are zero.
    auto some = parseStateFile("# only two settings\n\nfull-duplex-sense 1\nbus 3\n" + zeroRows(), error);
    ASSERT_TRUE(some) << error;
    SimState expected;
    expected.fullDuplexSense = 1;
    expected.buses[3].emplace();
    expected.buses[3]->fill(0);
    EXPECT_EQ(*some, expected);
}

TEST(StateFileParse, AcceptsCommentsSpacingPrefixesCrlfAndLaterValues) {
    // The row still has sixteen bytes; its first two are now written with a 0x prefix and as a
    // single digit.
    std::string rows = zeroRows();
    rows.replace(rows.find("00: 00 00"), 9, "00: 0xAB 7");
    const std::string text =
        "  model-code   2   # two chips\r\n"
        "\tport-base 3BC\r\n"
        "write-protect 2 0x10-0x1F\r\n"
        "write-protect 3 5e\n"
        "bus 1 # the second chip\n" +
        rows +
        "write-busy-polls 5\n"   // keys may follow the buses
        "write-busy-polls 9\n"   // the later value wins
        "stuck-busy 1\n"
        "stuck-busy 1\n"
        "byte-writes 1 3\n"
        "byte-writes 1 4\n"
        "port-reads 42";         // no final newline
    std::string error;
    auto s = parseStateFile(text, error);
    ASSERT_TRUE(s) << error;
    EXPECT_EQ(s->modelCode, 2);
    EXPECT_EQ(s->portBase, 0x3BC);
    EXPECT_EQ(s->writeBusyPolls, 9u);
    EXPECT_EQ(s->portReads, 42u);
    // The second line for bus 1 replaces the first: the count is 4, not 3 + 4.
    EXPECT_EQ(s->byteWrites, (std::array<uint64_t, 4>{0, 4, 0, 0}));
    // A single offset is a range of one byte, so 5e becomes 5e-5e. The ranges stay in the order of
    // the file.
    EXPECT_EQ(s->writeProtect, (std::vector<WriteProtect>{{2, 0x10, 0x1F}, {3, 0x5E, 0x5E}}));
    // Unlike the settings with one value, stuck-busy lines add up: the same bus given twice is
    // stored twice.
    EXPECT_EQ(s->stuckBusy, (std::vector<uint8_t>{1, 1}));
    ASSERT_TRUE(s->buses[1]);
    EXPECT_EQ((*s->buses[1])[0], 0xAB);
    EXPECT_EQ((*s->buses[1])[1], 0x07);
    EXPECT_FALSE(s->buses[0]);
}

TEST(StateFileParse, UnplugAfterIsTheOldNameOfSdaLowAfter) {
    std::string error;
    // The values differ, so the result shows which of the two lines was used.
    auto s = parseStateFile("sda-low-after 9\nunplug-after 5000\n", error);
    ASSERT_TRUE(s) << error;
    EXPECT_EQ(s->sdaLowAfter, 5000u) << "one setting under two names: the later line wins";
    // The old name must not be taken for the similar cable-pulled-after.
    EXPECT_FALSE(s->cablePulledAfter);
    const std::string text = formatStateFile(*s);
    EXPECT_NE(text.find("\nsda-low-after 5000\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("unplug-after"), std::string::npos) << "written under its present name";
}

TEST(StateFileParse, MalformedFilesNameTheLineAndTheProblem) {
    const std::string rows = zeroRows();
    std::string shortRow = rows;
    shortRow.replace(shortRow.find("20: 00 "), 7, "20: ");
    std::string badByte = rows;
    badByte.replace(badByte.find("30: 00"), 6, "30: zz");
    std::string bigByte = rows;
    // 100 is valid hex but exceeds a byte.
    bigByte.replace(bigByte.find("40: 00"), 6, "40: 100");
    std::string swapped = rows;
    swapped.replace(swapped.find("50:"), 3, "60:");
    struct Case {
        std::string text;
        int line;
        std::string problem;
    };
    const std::vector<Case> cases = {
        {"model-code 3\nfrobnicate 1\n", 2, "unknown key 'frobnicate'"},
        {"\n# comment\nModel-Code 3\n", 3, "unknown key 'Model-Code'"},
        {"model-code 4\n", 1, "bad number '4' for model-code"},
        {"model-code\n", 1, "model-code: missing value"},
        {"model-code 1 2\n", 1, "model-code: unexpected '2'"},
        {"full-duplex-sense 2\n", 1, "bad number '2' for full-duplex-sense"},
        {"reset-line -1\n", 1, "bad number '-1' for reset-line"},
        {"port-reads 18446744073709551616\n", 1, "bad number '18446744073709551616' for port-reads"},
        {"write-busy-polls 4294967296\n", 1, "bad number '4294967296' for write-busy-polls"},
        {"write-busy-polls 0x10\n", 1, "bad number '0x10' for write-busy-polls"},
        {"write-cycle-us 4294967296\n", 1, "bad number '4294967296' for write-cycle-us"},
        {"protocol-violations -1\n", 1, "bad number '-1' for protocol-violations"},
        {"port-base 0x\n", 1, "bad number '0x' for port-base"},
        {"port-base 10000\n", 1, "bad number '10000' for port-base"},
        {"port-base 37g\n", 1, "bad number '37g' for port-base"},
        {"unplug-after ten\n", 1, "bad number 'ten' for unplug-after"},
        {"cable-pulled-after -1\n", 1, "bad number '-1' for cable-pulled-after"},
        {"sda-low-after\n", 1, "sda-low-after: missing value"},
        {"write-protect 1 4f-30\n", 1, "bad range '4f-30' for write-protect"},
        {"write-protect 1 30-\n", 1, "bad range '30-' for write-protect"},
        {"write-protect 1 30-100\n", 1, "bad range '30-100' for write-protect"},
        {"write-protect 4 30-4f\n", 1, "bad bus '4' for write-protect"},
        {"write-protect 1\n", 1, "write-protect: missing value"},
        {"stuck-busy 9\n", 1, "bad bus '9' for stuck-busy"},
        {"byte-writes 4 1\n", 1, "bad bus '4' for byte-writes"},
        {"byte-writes 0\n", 1, "byte-writes: missing value"},
        {"byte-writes 0 -1\n", 1, "bad number '-1' for byte-writes"},
        {"byte-writes 0 1 2\n", 1, "byte-writes: unexpected '2'"},
        {"bus 4\n", 1, "bad bus '4' for bus"},
        {"bus 0\n" + rows + "bus 0\n" + rows, 18, "duplicate bus 0"},
        {"bus 2\n" + shortRow, 4, "row 20 of bus 2 has 15 bytes, expected 16"},
        {"bus 2\n" + rows.substr(0, rows.size() - 1) + " 00\n", 17, "row f0 of bus 2 has 17 bytes, expected 16"},
        {"bus 0\n" + badByte, 5, "bad byte 'zz' in row 30 of bus 0"},
        {"bus 0\n" + bigByte, 6, "bad byte '100' in row 40 of bus 0"},
        {"bus 1\n" + swapped, 7, "out-of-order row '60:' of bus 1 (expected 50:)"},
        {"bus 1\n00: 00\n", 2, "row 00 of bus 1 has 1 bytes, expected 16"},
        {"bus 1\n" + rows.substr(0, 52 * 2) + "model-code 3\n", 4, "missing row 20 of bus 1"},
        {"bus 3\n" + rows.substr(0, 52 * 3), 5, "missing row 30 of bus 3 (end of file)"},
        {"bus 3\n", 2, "missing row 00 of bus 3 (end of file)"},
        {"00: 00\n", 1, "row '00:' outside a bus section"},
        {"bus 0\n" + rows + "10: 00\n", 18, "row '10:' outside a bus section"},
        {std::string("model-code\0 3\n", 14), 1, "unknown key 'model-code\\x00'"},
        {"model-code 2\rport-base 3bc\n", 1, "model-code: unexpected 'port-base'"},
        {std::string(100, 'k') + "\n", 1, "unknown key '" + std::string(40, 'k') + "...'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.problem);
        std::string error;
        EXPECT_FALSE(parseStateFile(c.text, error));
        // The problem may go on with a hint, e.g. the range of the value.
        const std::string expected = "line " + std::to_string(c.line) + ": " + c.problem;
        // Only the start is compared, so that the hint may change freely.
        EXPECT_EQ(error.substr(0, expected.size()), expected);
    }
}

// Deterministic noise in the shape of state files and out of it: the parser
// must answer every input with a state that formats back to itself or with a
// line error inside the text.
TEST(StateFileParse, GarbageIsRejectedWithALineErrorOrRoundTrips) {
    // The seed is fixed, and the standard defines the numbers this generator yields. A failing
    // input, named by its index, therefore comes back on the next run.
    std::mt19937 rng(20261222);
    const std::string good = formatStateFile(everythingSet());
    // Pieces of real syntax get further into the parser than random bytes would. The zero byte is
    // built by length, because a literal holding just that character would convert to an empty
    // string.
    const std::vector<std::string> alphabet = {"\n", "\r", "\r\n", std::string(1, '\0'), " ", "\t", "#",
                                               "bus ", "0", "1", "3", "ff", ":", "-", "0x", "\xff", "\x80",
                                               "model-code ", "write-protect ", "00: ", "stuck-busy "};
    // The extremes come first: a key and a run of blank lines of 1048576 characters each, a very
    // long row of spaces, a file cut in half, and one written twice, in which bus 0 and bus 2 are
    // duplicates.
    std::vector<std::string> inputs = {
        std::string(1, '\0'),
        "\r",
        "\r\r\r",
        std::string(1 << 20, 'a'),
        std::string(1 << 20, '\n'),
        "bus 0\n" + std::string(100000, ' ') + "\n",
        good.substr(0, good.size() / 2),
        good + good,
    };
    // Each round adds three inputs: up to 199 pieces of syntax, up to 399 random bytes, and a good
    // file with at most three characters changed. With the eight above that makes 908.
    for (int i = 0; i < 300; ++i) {
        std::string s;
        const int pieces = static_cast<int>(rng() % 200);
        for (int p = 0; p < pieces; ++p) s += alphabet[rng() % alphabet.size()];
        inputs.push_back(s);
        std::string bytes(rng() % 400, '\0');
        for (char& c : bytes) c = static_cast<char>(rng());
        inputs.push_back(bytes);
        std::string mutated = good;
        for (int m = 0; m < 3; ++m) mutated[rng() % mutated.size()] = static_cast<char>(rng());
        inputs.push_back(mutated);
    }
    int accepted = 0;
    for (size_t i = 0; i < inputs.size(); ++i) {
        SCOPED_TRACE("input " + std::to_string(i));
        std::string error;
        const auto state = parseStateFile(inputs[i], error);
        if (state) {
            ++accepted;
            std::string again;
            // The states are compared and not the texts, since comments, spacing and omitted keys
            // are lost in formatting.
            const auto reparsed = parseStateFile(formatStateFile(*state), again);
            ASSERT_TRUE(reparsed) << again;
            EXPECT_EQ(*reparsed, *state);
            continue;
        }
        // The number is read from behind these five characters, so a message of another form has
        // to stop the test first.
        ASSERT_EQ(error.rfind("line ", 0), 0u) << error;
        const long line = std::stol(error.substr(5));
        // One more than the newlines, to count a last line without one. The upper bound below
        // allows another line for errors at the end of the file, which are reported behind the
        // last line.
        const long lines = static_cast<long>(std::count(inputs[i].begin(), inputs[i].end(), '\n')) + 1;
        EXPECT_GE(line, 1);
        EXPECT_LE(line, lines + 1);
        // The message may quote the input, so control characters in it have to be escaped.
        EXPECT_EQ(error.find('\n'), std::string::npos) << "one line";
        EXPECT_EQ(error.find('\r'), std::string::npos);
        EXPECT_EQ(error.find('\0'), std::string::npos);
        // Even a key of a million characters may only be quoted in part.
        EXPECT_LT(error.size(), 200u);
    }
    // Without this a parser that rejects everything would pass the loop.
    EXPECT_GT(accepted, 0) << "some inputs are well formed";
}

TEST(StateFileLoad, ErrorsNameTheFileAndLineAndLeaveItUntouched) {
    TempDir dir;
    const std::string text = "model-code 3\nport-base 378\nflow 1\n";
    writeFile("bad.sim", text);
    std::string error;
    EXPECT_FALSE(loadStateFile("bad.sim", error));
    EXPECT_EQ(error, "bad.sim:3: unknown key 'flow'");
    EXPECT_EQ(readFile("bad.sim"), text);

    EXPECT_FALSE(loadStateFile("missing.sim", error));
    // The last part is the system's own text for the error.
    EXPECT_EQ(error, "missing.sim: cannot open: No such file or directory");
    std::filesystem::create_directory("adir");
    // A directory gets a message of its own instead of a read error.
    EXPECT_FALSE(loadStateFile("adir", error));
    EXPECT_EQ(error, "adir: is a directory, not a regular file");
}

TEST(StateFileSave, WritesAtomicallyAndLoadsBack) {
    TempDir dir;
    const SimState s = everythingSet();
    std::string error;
    writeFile("switch.sim", "old contents\n");
    // These permissions are usually narrower than those of a newly created file, so a replacement
    // that did not copy them would be noticed.
    std::filesystem::permissions("switch.sim", std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    ASSERT_TRUE(saveStateFile("switch.sim", s, error)) << error;
    EXPECT_EQ(std::filesystem::status("switch.sim").permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write)
        << "the old file's permissions are kept";
    EXPECT_EQ(readFile("switch.sim"), formatStateFile(s));
    auto loaded = loadStateFile("switch.sim", error);
    ASSERT_TRUE(loaded) << error;
    EXPECT_EQ(*loaded, s);
    int files = 0;
    // The relative names used above are expected in this directory, so a leftover temporary file
    // would appear here.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        ++files;
        EXPECT_EQ(entry.path().filename(), "switch.sim") << "no temporary file is left";
    }
    // Makes sure that the loop saw the file at all.
    EXPECT_EQ(files, 1);

    // Saving through a symbolic link replaces the file it points to.
    std::filesystem::create_symlink("switch.sim", "link.sim");
    ASSERT_TRUE(saveStateFile("link.sim", factoryFreshSwitch(8), error)) << error;
    // Renaming a new file onto the link would have replaced the link itself. It has to remain,
    // with the new contents in its target.
    EXPECT_TRUE(std::filesystem::is_symlink("link.sim"));
    EXPECT_EQ(readFile("switch.sim"), formatStateFile(factoryFreshSwitch(8)));

    EXPECT_FALSE(saveStateFile("no-such-dir/switch.sim", s, error));
    // The rest of the message is the system's reason and is left open.
    EXPECT_EQ(error.rfind("no-such-dir/switch.sim: cannot write: ", 0), 0u) << error;
}

TEST(StateFileSave, SimulatorStateSurvivesASaveAndReload) {
    TempDir dir;
    SimState start = factoryFreshSwitch(24);
    VirtualClock clock;
    // The simulator runs on a virtual clock, so the wait below takes no real time.
    SimSwitch sim(start, clock);
    SwitchLink link(sim, clock);
    // Leaves the reset line low, which the saved state has to show as 0.
    link.port.holdSwitchInReset();
    link.port.waitSeconds(1);
    link.port.selectBus(1);
    // Goes to the chip on bus 1 over the simulated wires, so the byte and the counts come from the
    // simulator and are not set by hand.
    link.bus.eepromWriteByte(EepromAddress{0x22}, 0x01);
    link.bus.sendStart();  // left open: counts as aborted
    std::string error;
    ASSERT_TRUE(saveStateFile("s.sim", sim.state(), error)) << error;
    auto loaded = loadStateFile("s.sim", error);
    ASSERT_TRUE(loaded) << error;
    // state() is called a second time here; reading it must not change the counts, or the two
    // would differ.
    EXPECT_EQ(*loaded, sim.state());
    EXPECT_EQ(loaded->resetLine, 0);
    EXPECT_EQ(loaded->abortedTransactions, 1u);
    EXPECT_EQ((*loaded->buses[1])[0x22], 0x01);
    EXPECT_GT(loaded->portWrites, 0u);
    // A fresh simulator on the reloaded state holds the reset line where it was.
    SimSwitch again(*loaded, clock);
    // 37a is the port base 378 plus 2, the control register of a PC parallel port. Bit 04 is its
    // INIT line and reads 0 while the line is low.
    EXPECT_EQ(again.read(0x37A) & 0x04, 0x00);
}

}  // namespace
}  // namespace morvale
