// The backup file: what the writer writes, that the reader gives it back,
// and that anything else is refused with the line at fault.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "app/BackupFile.h"

namespace morvale {
namespace {

// A 16-port switch's backup whose bytes all differ from row to row, with
// VLANs kept in the VLAN file: one empty entry among them and one with a
// port the model does not have.
SwitchBackup sixteenPortBackup() {
    // The reader checks these fields against each other: `lastChip` is an index, so 1 means two
    // chips, and the damage test below shows that model code 2 accepts no other count.
    SwitchBackup b;
    b.modelCode = 2;
    b.lastChip = 1;
    // The product is cut to its low eight bits. As 7 is odd, the 256 values within one bank are
    // all different, so a row or byte read into the wrong place shows. The 13 shifts the second
    // bank: chip 0 begins 00 07 0e, chip 1 begins 0d 14 1b.
    for (size_t chip = 0; chip < 2; ++chip)
        for (size_t a = 0; a < 256; ++a) b.banks[chip][a] = static_cast<uint8_t>(a * 7 + chip * 13);
    // Byte 0x5D is where each chip's version is kept. The text repeats it in its `versions` line
    // and the reader compares the two, so these values also fix the "a1 a3" expected below.
    // Without the override the pattern would give 8b and 98.
    b.banks[0][0x5D] = 0xA1;
    b.banks[1][0x5D] = 0xA3;
    b.vlanPlace = layout::VlanStorePlace::VlanFile;
    // Bit 0 is port 1. The last mask has bits 8 to 15 and bit 31 set, which are ports 9 to 16 and
    // port 32; the empty entry in the middle must keep its place in the list.
    b.vlans = {0x00000003, 0, 0x8000FF00};
    return b;
}

// A line end at the very end of the text adds no empty last element, so for text that ends in a
// line end `textOf` turns the result back into exactly the same text.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Ends every line, the last one included; no lines at all give an empty text, which is how the
// "empty file" case below is made.
std::string textOf(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

TEST(BackupFile, Crc32IsTheOneOfZip) {
    EXPECT_EQ(crc32(""), 0x00000000u);
    EXPECT_EQ(crc32("123456789"), 0xCBF43926u);  // the standard check value
    EXPECT_EQ(crc32("The quick brown fox jumps over the lazy dog"), 0x414FA339u);
}

TEST(BackupFile, WrittenLineByLineAndSealedWithTheCrcOfAllBefore) {
    const std::string text = formatBackup(sixteenPortBackup());
    const std::vector<std::string> lines = linesOf(text);
    // Four heading lines, then for each of two chips a `bus` line and 16 rows, two VLAN heading
    // lines, three VLANs and the checksum: 44 in all, so the last index is 43.
    ASSERT_EQ(lines.size(), 4u + 2 * 17 + 2 + 3 + 1);
    EXPECT_EQ(lines[0], "morvale-backup 1");
    EXPECT_EQ(lines[1], "model-code 2");
    EXPECT_EQ(lines[2], "chips 2");
    EXPECT_EQ(lines[3], "versions a1 a3");
    EXPECT_EQ(lines[4], "bus 0");
    EXPECT_EQ(lines[5], "00: 00 07 0e 15 1c 23 2a 31 38 3f 46 4d 54 5b 62 69");
    // Index 20 is the sixteenth row after `bus 0` at index 4. Its first byte is 240 * 7 = 1680,
    // which leaves 0x90 in eight bits.
    EXPECT_EQ(lines[20], "f0: 90 97 9e a5 ac b3 ba c1 c8 cf d6 dd e4 eb f2 f9");
    EXPECT_EQ(lines[21], "bus 1");
    EXPECT_EQ(lines[22], "00: 0d 14 1b 22 29 30 37 3e 45 4c 53 5a 61 68 6f 76");
    EXPECT_EQ(lines[38], "vlan-store file");
    EXPECT_EQ(lines[39], "vlans 3");
    // The ports run from left to right starting at bit 0, the reverse of how the mask reads in
    // hex: 0x00000003 becomes two leading ones.
    EXPECT_EQ(lines[40], "vlan 1: 11000000000000000000000000000000");
    EXPECT_EQ(lines[41], "vlan 2: 00000000000000000000000000000000");
    EXPECT_EQ(lines[42], "vlan 3: 00000000111111110000000000000001");
    char seal[32];
    // The sum covers everything up to the start of the last line, including the line end just
    // before it. `rfind` is what locates that last line.
    std::snprintf(seal, sizeof seal, "checksum crc32 %08x", crc32(text.substr(0, text.rfind("checksum"))));
    EXPECT_EQ(lines[43], seal);
    // Checked on the text itself, because `linesOf` gives the same lines with or without the final
    // line end.
    EXPECT_EQ(text.back(), '\n');
}

TEST(BackupFile, ReadsBackWhatItWrote) {
    SwitchBackup eight;
    eight.modelCode = 1;  // codes 0 and 1 are both one chip
    eight.banks[0].fill(0xFF);
    eight.banks[0][0x5D] = 0xA0;
    eight.vlanPlace = layout::VlanStorePlace::VlanEeprom;
    SwitchBackup twentyFour;
    twentyFour.modelCode = 3;
    twentyFour.lastChip = 2;
    for (size_t chip = 0; chip < 3; ++chip) twentyFour.banks[chip][0x5D] = 0xA1;
    twentyFour.vlanPlace = layout::VlanStorePlace::VlanEeprom;
    // Sixteen entries are the most the reader takes for the VLAN EEPROM. The masks run from 0x0100
    // to 0x1000 and all differ, so a lost or swapped entry would break the comparison.
    for (PortMask v = 1; v <= 16; ++v) twentyFour.vlans.push_back(v << 8);
    SwitchBackup full = sixteenPortBackup();
    // The fixture keeps its VLANs in the VLAN file, where more than 16 entries are allowed; this
    // one has the longest list, with every port bit set.
    full.vlans.assign(MostVlanEntries, 0xFFFFFFFF);

    for (const SwitchBackup& b : {eight, sixteenPortBackup(), twentyFour, full}) {
        const std::string text = formatBackup(b);
        // Forty characters reach past the header, model code and chip count lines, which tells the
        // models apart in a failure, though not the two 16-port backups.
        SCOPED_TRACE(text.substr(0, 40));
        BackupProblem problem;
        const std::optional<SwitchBackup> read = parseBackup(text, problem);
        ASSERT_TRUE(read) << problem.line << ": " << problem.problem;
        EXPECT_EQ(*read, b);
    }
}

// A copy that gained CR LF line ends, or lost its last line end, is the
// same backup: the checksum is over the lines.
TEST(BackupFile, CrLfAndAMissingLastLineEndStillRead) {
    const std::string text = formatBackup(sixteenPortBackup());
    std::string crlf;
    for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    // The variants are CR LF throughout, LF without the last line end, and CR LF without the last
    // pair. The checksum in each was computed over the LF text, so a reader that summed the raw
    // bytes would refuse the CR LF ones.
    for (const std::string& variant : {crlf, text.substr(0, text.size() - 1), crlf.substr(0, crlf.size() - 2)}) {
        BackupProblem problem;
        const std::optional<SwitchBackup> read = parseBackup(variant, problem);
        ASSERT_TRUE(read) << problem.line << ": " << problem.problem;
        EXPECT_EQ(*read, sixteenPortBackup());
    }
}

// Every damage is refused, with the line it is on: where the text no longer
// has the shape of a backup, that line; a byte changed in place, the
// checksum line. Lines of the 16-port fixture: 1 header, 2 model code,
// 3 chips, 4 versions, 5 bus 0, 6-21 its rows, 22 bus 1, 23-38 its rows,
// 39 vlan-store, 40 vlans, 41-43 the vlans, 44 the checksum.
TEST(BackupFile, DamageIsRefusedWithItsLine) {
    using Lines = std::vector<std::string>;
    struct Case {
        const char* name;
        std::function<void(Lines&)> damage;
        size_t line;
        // The exact message, or empty where the checksum mismatch is expected; the loop below then
        // looks for two fragments of that message instead.
        std::string problem;
    };
    // When the last VLAN is missing, the reader meets the checksum line in its place and quotes
    // it, so that case needs the real text of the line.
    const std::string seal = linesOf(formatBackup(sixteenPortBackup())).back();
    const Case cases[] = {
        {"empty file", [](Lines& l) { l.clear(); }, 1,
         "not a morvale backup: no 'morvale-backup 1' line (end of file)"},
        {"another kind of file", [](Lines& l) { l[0] = "model-code 2"; }, 1,
         "not a morvale backup: the first line is 'model-code 2', not 'morvale-backup 1'"},
        {"a later format version", [](Lines& l) { l[0] = "morvale-backup 2"; }, 1,
         "backup format version 2; this program reads version 1"},
        {"model code out of range", [](Lines& l) { l[1] = "model-code 4"; }, 2, "bad model code '4' (0 to 3)"},
        {"chip count of another model", [](Lines& l) { l[2] = "chips 3"; }, 3,
         "chips '3' does not fit model code 2, which has 2 chips"},
        {"a version missing", [](Lines& l) { l[3] = "versions a1"; }, 4, "versions: expected 2 values, found 1"},
        {"a version in capitals", [](Lines& l) { l[3] = "versions A1 a3"; }, 4,
         "bad version 'A1' of chip 0 (two lowercase hex digits)"},
        {"a version that its row contradicts", [](Lines& l) { l[3] = "versions a1 a2"; }, 28,
         "byte 5d of bus 1 is a3, but line 4 gives chip 1's version as a2"},
        {"a row missing", [](Lines& l) { l.erase(l.begin() + 12); }, 13, "expected row 70 of bus 0, found '80:'"},
        {"the last row missing", [](Lines& l) { l.erase(l.begin() + 20); }, 21,
         "missing row f0 of bus 0, found 'bus 1'"},
        {"a row cut short", [](Lines& l) { l[8].resize(l[8].size() - 3); }, 9,
         "row 30 of bus 0 has 15 bytes, expected 16"},
        {"a byte in capitals", [](Lines& l) { l[5].replace(4, 2, "FF"); }, 6,
         "bad byte 'FF' in row 00 of bus 0 (two lowercase hex digits)"},
        {"a NUL in a byte", [](Lines& l) { l[5][4] = '\0'; }, 6,
         "bad byte '\\x000' in row 00 of bus 0 (two lowercase hex digits)"},
        {"two spaces", [](Lines& l) { l[5].replace(3, 1, "  "); }, 6,
         "unexpected space in '00:  00 07 0e 15 1c 23 2a 31 38 3f 46 4d...': one between words, none at the ends"},
        {"a blank line", [](Lines& l) { l.insert(l.begin() + 21, ""); }, 22,
         "missing 'bus 1' line: found an empty line"},
        {"a bus section missing", [](Lines& l) { l.erase(l.begin() + 21, l.begin() + 38); }, 22,
         "expected 'bus 1', found 'vlan-store file'"},
        {"another VLAN store", [](Lines& l) { l[38] = "vlan-store flash"; }, 39,
         "bad VLAN store 'flash' (eeprom or file)"},
        {"more VLANs than the VLAN EEPROM holds", [](Lines& l) { l[38] = "vlan-store eeprom", l[39] = "vlans 17"; }, 40,
         "bad VLAN count '17' (0 to 16 for the VLAN EEPROM)"},
        {"the last VLAN missing", [](Lines& l) { l.erase(l.begin() + 42); }, 43,
         "expected 'vlan 3:' and its ports, found '" + seal + "'"},
        {"a VLAN missing", [](Lines& l) { l.erase(l.begin() + 41); }, 42,
         "expected 'vlan 2:' and its ports, found 'vlan 3: 00000000111111110000000000000001'"},
        {"a VLAN of 31 ports", [](Lines& l) { l[40].pop_back(); }, 41, "vlan 1 has 31 port characters, expected 32"},
        {"a VLAN with another character", [](Lines& l) { l[40][10] = 'x'; }, 41,
         "bad character 'x' in vlan 1 (0 or 1 for each port)"},
        {"a byte changed in place", [](Lines& l) { l[30].replace(4, 2, "ff"); }, 44, ""},
        {"a VLAN port changed", [](Lines& l) { l[40][31] = '1'; }, 44, ""},
        {"a wrong checksum", [](Lines& l) { l[43].back() = l[43].back() == '0' ? '1' : '0'; }, 44, ""},
        {"another checksum", [](Lines& l) { l[43] = "checksum md5 0123456789abcdef"; }, 44,
         "expected 'checksum crc32' and 8 lowercase hex digits, found 'checksum md5 0123456789abcdef'"},
        {"the checksum line missing", [](Lines& l) { l.pop_back(); }, 44, "missing checksum line (end of file)"},
        {"text after the checksum line", [](Lines& l) { l.push_back("# note"); }, 45, "text after the checksum line"},
    };
    const Lines valid = linesOf(formatBackup(sixteenPortBackup()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case damages its own copy, so no damage carries over into the next one.
        Lines lines = valid;
        c.damage(lines);
        BackupProblem problem;
        EXPECT_FALSE(parseBackup(textOf(lines), problem));
        EXPECT_EQ(problem.line, c.line);
        if (c.problem.empty()) {
            EXPECT_NE(problem.problem.find("does not match the contents above it"), std::string::npos)
                << problem.problem;
            EXPECT_NE(problem.problem.find("the file was changed or damaged"), std::string::npos) << problem.problem;
        } else {
            EXPECT_EQ(problem.problem, c.problem);
        }
    }
}

TEST(BackupFile, StoredVlansEndAtTheLastNonEmptyEntry) {
    // With all entries zero there is no last non-empty one, and the result is an empty list rather
    // than a list of empty VLANs.
    layout::VlanStoreEntries entries{};
    EXPECT_EQ(storedVlans(entries), std::vector<PortMask>{});
    entries[1] = 5;
    entries[3] = 9;
    // Only the tail is dropped. The zeros at indexes 0 and 2 stay, because an entry's position is
    // its VLAN number.
    EXPECT_EQ(storedVlans(entries), (std::vector<PortMask>{0, 5, 0, 9}));
    // A port in index 31 keeps everything before it, the zeros at 4 to 30 included, which gives 32
    // entries.
    entries[31] = 1;
    EXPECT_EQ(storedVlans(entries).size(), 32u);
}

}  // namespace
}  // namespace morvale
