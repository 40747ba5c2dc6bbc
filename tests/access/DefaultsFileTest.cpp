// The defaults file parsed into the default image.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "rig/Rig.h"
#include "access/DefaultsFile.h"
#include "platform/Files.h"

namespace morvale::testing {
namespace {

// One data line of 8-bit values as two binary nibble tokens each.
std::string nibbleLine(const std::vector<uint8_t>& bytes) {
    // The high nibble comes first and each nibble is written from bit 3 down, so 0x18 becomes
    // 0001_1000. Underscores go only between tokens.
    std::string line;
    for (uint8_t b : bytes)
        for (int half : {b >> 4, b & 15}) {
            if (!line.empty()) line += '_';
            for (int bit = 3; bit >= 0; --bit) line += ((half >> bit) & 1) ? '1' : '0';
        }
    return line + "\n";
}

// `count` bytes, the i-th of value (i * 7 + 3) mod 256, 16 to a line.
std::string byteFile(int count) {
    std::string text = "// generated\n";
    std::vector<uint8_t> line;
    for (int i = 0; i < count; ++i) {
        line.push_back(static_cast<uint8_t>(i * 7 + 3));
        // The last line may be short: 300 bytes make 18 full lines and one of 12. A full line has
        // 159 characters, well under the 255 at which a line is cut.
        if (line.size() == 16 || i == count - 1) {
            text += nibbleLine(line);
            line.clear();
        }
    }
    return text;
}

// This must stay the same formula as in byteFile. Byte 37, for example, is 262 mod 256, which is
// 6.
uint8_t generated(int i) { return static_cast<uint8_t>(i * 7 + 3); }

TEST(DefaultsFile, ContentsTable) {
    struct Case {
        const char* name;
        std::string text;
        // This is no success flag. In the table 1 goes with files whose bytes end on a bank
        // boundary, among them those that give no byte at all, and 0 with files that stop inside a
        // bank.
        uint8_t result;
        std::function<void(Image&)> expect;  // applied to the built-in defaults
    };
    const auto nothing = [](Image&) {};
    // Two nibbles make a byte, and a pending high nibble outlives its line. In 1010_10000_0101 the
    // A is kept, 10000 (16) is too large for a nibble and ends the line, and the next line's 0011
    // completes A3. A value is cut to 8 bits before that test: 100000000 is 256, hence 0, and does
    // not end its line. The binary case passes lengths to std::string because its text contains
    // NULs, at which a plain literal would stop.
    const Case cases[] = {
        {"comment lines only", "// 0001_0010_0011\n//_\n", 1, nothing},
        {"empty file", "", 1, nothing},
        {"the documented first line", "0001_1000_0000_1000_1111_1111_0011_0000\n//\n0100_0101\n", 0,
         [](Image& i) { i[0][0] = 0x18; i[0][1] = 0x08; i[0][2] = 0xFF; i[0][3] = 0x30; i[0][4] = 0x45; }},
        {"a large value leaves its high nibble pending for the next data line", "1010_10000_0101\n0011_1100_0110\n", 0,
         [](Image& i) { i[0][0] = 0xA3; i[0][1] = 0xC6; }},
        {"lines without an underscore are ignored", "0101\n0011\n1111\n", 1, nothing},
        {"a token of 1 and eight 0s is the nibble 0", "100000000_0110\n", 0, [](Image& i) { i[0][0] = 0x06; }},
        {"a hundred-digit token counts by its low 8 bits", "1" + std::string(100, '0') + "_0111\n", 0,
         [](Image& i) { i[0][0] = 0x07; }},
        {"a negative token is large and ends its line", "-1_0001\n0010_0011\n", 0, [](Image& i) { i[0][0] = 0x23; }},
        {"tokens without binary digits are 0, blanks and tabs are skipped", " \t0001_x_\t0010_+11\n", 0,
         [](Image& i) { i[0][0] = 0x10; i[0][1] = 0x23; }},
        {"leading, repeated and trailing underscores make no empty tokens; the line end is a token",
         "__0001___0010__\n", 0, [](Image& i) { i[0][0] = 0x12; }},
        {"no final newline", "0001_0010_0011_0100", 0, [](Image& i) { i[0][0] = 0x12; i[0][1] = 0x34; }},
        {"a high nibble left at the end is dropped", "0001_0010_0011\n", 0, [](Image& i) { i[0][0] = 0x12; }},
        // With CR alone the file is one line; a token runs up to the first non-digit.
        {"carriage returns alone do not end lines", "0010_0011\r0100_0101\r", 0, [](Image& i) { i[0][0] = 0x23; }},
        {"CR LF line ends", "0010_0011\r\n0100_0101\r\n", 0, [](Image& i) { i[0][0] = 0x23; i[0][1] = 0x45; }},
        // Binary junk: NUL, 0xFF and 0x80 are characters like any other.
        {"binary content", std::string("\0\xff_0011_0101\0_\x80\n", 16) + std::string("\0\0\n", 3), 0,
         [](Image& i) { i[0][0] = 0x03; i[0][1] = 0x50; }},
        // 255 characters are one line: the token "1111" is cut into "11" and "11".
        {"a line longer than 255 characters is read in pieces", std::string(253, '_') + "1111_0001\n", 0,
         [](Image& i) { i[0][0] = 0x33; }},
        {"the rest of a long comment is a line of its own", "//" + std::string(253, 'x') + "0001_0010\n", 0,
         [](Image& i) { i[0][0] = 0x12; }},
        {"300 bytes", byteFile(300), 0,
         [](Image& i) {
             // Byte 299 lands in bank 1 at offset 43; the bytes after it must keep their built-in
             // values.
             for (int n = 0; n < 300; ++n) i[n / 256][n % 256] = generated(n);
         }},
        {"five banks fill four and the rest is ignored", byteFile(1280), 1,
         [](Image& i) {
             for (int n = 0; n < 1024; ++n) i[n / 256][n % 256] = generated(n);
         }},
        {"exactly one bank", byteFile(256), 1,
         [](Image& i) {
             for (int n = 0; n < 256; ++n) i[0][n] = generated(n);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        writeFile("given.dat", c.text);
        // Both images start from the built-in contents, so a byte that the file should not have
        // reached is reported too.
        Image image = builtInDefaults();
        Image expected = builtInDefaults();
        c.expect(expected);
        EXPECT_EQ(loadDefaultsFile(image, "given.dat"), c.result);
        for (int bank = 0; bank < 4; ++bank)
            for (int offset = 0; offset < 256; ++offset)
                if (image[bank][offset] != expected[bank][offset]) {
                    ADD_FAILURE() << "bank " << bank << " offset " << offset << ": " << int(image[bank][offset])
                                  << " instead of " << int(expected[bank][offset]);
                    // The break leaves only the inner loop; setting bank to 4 ends the outer one
                    // as well, so a case reports just its first difference.
                    bank = 4;
                    break;
                }
    }
}

TEST(DefaultsFile, PathFallsBackToMorvaleDatAndThenToTheBuiltInContents) {
    // The first byte tells which source was used: 0x12 for the given file, 0x34 for morvale.dat
    // and 0x18 for the built-in contents.
    const auto given = [] { writeFile("given.dat", "0001_0010\n"); };
    const auto dat = [] { writeFile(DefaultsFileName, "0011_0100\n"); };
    const auto none = [] {};
    struct Case {
        const char* name;
        std::function<void()> arrange;
        const char* path;
        uint8_t firstByte;
    };
    const Case cases[] = {
        {"given path is read", [&] { given(); dat(); }, "given.dat", 0x12},
        {"no path: morvale.dat", [&] { given(); dat(); }, nullptr, 0x34},
        {"unopenable path: morvale.dat", dat, "given.dat", 0x34},
        {"neither file: built-in contents", none, "given.dat", 0x18},
        {"no path and no morvale.dat", none, nullptr, 0x18},
        // What cannot hold defaults, or would never end, is passed over like a missing file.
        {"a directory: morvale.dat", [&] { std::filesystem::create_directory("given.dat"); dat(); }, "given.dat", 0x34},
        {"a FIFO: morvale.dat", [&] { ::mkfifo("given.dat", 0644); dat(); }, "given.dat", 0x34},
        {"a FIFO as morvale.dat: built-in contents", [] { ::mkfifo(DefaultsFileName, 0644); }, nullptr, 0x18},
        {"an oversized file: morvale.dat",
         [&] {
             given();
             // The file still begins with valid data, so reading it in spite of its size would
             // show as 0x12 instead of 0x34.
             std::filesystem::resize_file("given.dat", MaxInputFileSize + 1);
             dat();
         },
         "given.dat", 0x34},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        c.arrange();
        Image image = builtInDefaults();
        // The result is 0 even when no file could be used, unlike the 1 for an empty file in the
        // table above.
        EXPECT_EQ(loadDefaultsFile(image, c.path), 0);
        EXPECT_EQ(image[0][0], c.firstByte);
        EXPECT_EQ(image[0][1], builtInDefaults()[0][1]);
    }
}

TEST(DefaultsFile, StartUpLoadsTheFileBeforeTheProbeAdaptsIt) {
    Rig rig(SwitchSetup(8));  // in a directory of its own
    // Bank 0: byte 0 = 0x5A and a forwarding-mask row of 0xEE; the probe on
    // an 8-port unit then clears the first three bytes of each row.
    std::string text;
    std::vector<uint8_t> bank0(256);
    // Starting from the built-in bytes keeps the rest of the bank as the probe would find it
    // without a file.
    for (int i = 0; i < 256; ++i) bank0[i] = builtInDefaults()[0][i];
    bank0[0] = 0x5A;
    for (int i = 0x30; i < 0x34; ++i) bank0[i] = 0xEE;
    for (size_t i = 0; i < bank0.size(); i += 16)
        text += nibbleLine(std::vector<uint8_t>(bank0.begin() + i, bank0.begin() + i + 16));
    writeFile("factory.dat", text);
    ASSERT_TRUE(rig.app.startLink(0x378, "factory.dat"));
    const Bank& d = rig.app.link.images.DefaultImage[0];
    EXPECT_EQ(d[0], 0x5A);
    EXPECT_EQ(d[0x30], 0x00);
    // These zeros show the order: had the file been loaded after the probe, 0x30 to 0x32 would
    // read 0xEE. The 0xEE left at 0x33 shows that the row did come from the file.
    EXPECT_EQ(d[0x32], 0x00);
    EXPECT_EQ(d[0x33], 0xEE);
    EXPECT_EQ(rig.app.link.images.DefaultImage[1][0], 0x18) << "banks the file does not reach keep the built-in bytes";
}

}  // namespace
}  // namespace morvale::testing
