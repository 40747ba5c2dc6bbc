// The help viewer: the file read into slots of 79 characters and paged
// twenty lines at a time on the Help screen.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "rig/Rig.h"
#include "platform/Files.h"
#include "ui/HelpViewer.h"

namespace morvale::testing {
namespace {

std::string numbered(int n) { return "help line " + std::to_string(n); }

std::vector<std::string> numberedLines(int count) {
    std::vector<std::string> lines;
    for (int n = 1; n <= count; ++n) lines.push_back(numbered(n));
    return lines;
}

struct HelpRig {
    // The body runs after the members are built, so the file lands in the rig's own directory, and
    // the stream is closed before load can read it. An empty list still creates a file, of length
    // zero, which is a different case from a missing one.
    explicit HelpRig(const std::vector<std::string>& lines, const char* end = "\n") {
        // Binary mode writes the line ends exactly as given, which the case with "\r\n" depends
        // on.
        std::ofstream file(HelpFileName, std::ios::binary);
        for (const std::string& line : lines) file << line << end;
    }
    HelpRig() = default;  // no help file

    bool load() {
        // The Main Menu's HELP opens the viewer's own screen.
        engine.screens().mainMenu.items[7].submenu = &viewer.screen();
        return viewer.loadHelp();
    }
    Screen& screen() { return viewer.screen(); }
    bool run(const std::string& keys) { return engine.run(screen(), keys); }

    // Rows 3 to 22 show `lines` (an empty text for a blank row).
    void expectPage(const std::vector<std::string>& lines) const {
        // All twenty rows are compared, also for a short page, so text left over from the page
        // before shows up as an error.
        for (int i = 0; i < 20; ++i) {
            std::string expected = i < static_cast<int>(lines.size()) ? lines[size_t(i)] : "";
            // Padding to 80 also checks column 80, which must stay blank because a slot holds at
            // most 79 characters.
            expected.resize(80, ' ');
            EXPECT_EQ(engine.console.rowText(3 + i), expected) << "row " << 3 + i;
            EXPECT_TRUE(normal(engine.console, 3 + i, 1, 79)) << "row " << 3 + i;
        }
    }
    std::vector<std::string> slice(const std::vector<std::string>& all, int first, int count) const {
        std::vector<std::string> out;
        // Stops at the end of the list, so a last page may give fewer lines than asked for.
        for (int i = first; i < first + count && i < static_cast<int>(all.size()); ++i) out.push_back(all[size_t(i)]);
        return out;
    }

    TempDir dir;  // first: the help file is the test's own
    EngineRig engine;
    // Built from the engine inside the rig, so it has to be declared after it.
    HelpViewer viewer{engine.engine};
};

TEST(HelpViewer, TwentyFiveLinesMakeTwoPages) {
    const auto lines = numberedLines(25);
    HelpRig r(lines);
    ASSERT_TRUE(r.load());
    EXPECT_EQ(r.viewer.helpLineCount(), 25);
    r.run("");
    r.expectPage(r.slice(lines, 0, 20));

    r.run("\t\r");  // NEXTPAGE
    r.expectPage(r.slice(lines, 20, 5));
    EXPECT_TRUE(highlighted(r.engine.console, 24, 45, 8));
    // The next line counts whole pages: the second page starts at 20 and shows 5 lines, yet the
    // value is 20 + 20 = 40. As 40 is past the 25 lines, the following NEXTPAGE changes nothing.
    EXPECT_EQ(r.viewer.helpNextLine(), 40);

    r.run("\r");  // NEXTPAGE again: nothing left
    r.expectPage(r.slice(lines, 20, 5));
    EXPECT_EQ(r.viewer.helpNextLine(), 40);

    r.run("\b\r");  // PREPAGE
    r.expectPage(r.slice(lines, 0, 20));
    EXPECT_TRUE(highlighted(r.engine.console, 24, 30, 7));
    EXPECT_EQ(r.viewer.helpNextLine(), 20);

    r.run("\r");  // PREPAGE on the first page
    r.expectPage(r.slice(lines, 0, 20));
    EXPECT_EQ(r.viewer.helpNextLine(), 20);
}

// The next line is the first line shown plus 20, whatever the page holds. With 200 lines, eight
// presses lead to line index 160, which is the last of the 161 slots, and the value becomes 180.
// Further presses leave it there.
TEST(HelpViewer, PagingLimits) {
    struct Case {
        const char* name;
        int lines;
        int nextPages;     // NEXTPAGE presses
        int firstShown;    // index of the first line on the page afterwards
        int nextLine;
    };
    const std::vector<Case> cases = {
        {"exactly twenty lines: NEXTPAGE changes nothing", 20, 1, 0, 20},
        {"twenty-one lines: the second page holds one", 21, 3, 20, 40},
        {"200 lines: the ninth page shows line 161 alone", 200, 8, 160, 180},
        {"200 lines: no tenth page", 200, 12, 160, 180},
        {"an empty file: nothing to page", 0, 2, 0, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto lines = numberedLines(c.lines);
        HelpRig r(lines);
        ASSERT_TRUE(r.load());
        EXPECT_EQ(r.viewer.helpLineCount(), std::min(c.lines, 161));
        // One Tab selects NEXTPAGE, which stays selected, so each further Enter is one press.
        r.run("\t" + std::string(size_t(c.nextPages), '\r'));
        // The limit of 161 is applied here as well, because the list still has all 200 lines:
        // min(20, 161 - 160) leaves one. For an empty file the result is 0 and all rows must be
        // blank.
        const int shown = std::min(20, std::min(c.lines, 161) - c.firstShown);
        r.expectPage(r.slice(lines, c.firstShown, shown));
        EXPECT_EQ(r.viewer.helpNextLine(), c.nextLine);
    }
}

// The slots add up to 2 + 1 + 1 + 2 + 1 = 7. A line of exactly 79 or 158 characters must not get
// an extra blank slot, while an empty line takes one of its own.
TEST(HelpViewer, LongLinesTakeSeveralSlots) {
    const std::string hundred = std::string(79, 'a') + std::string(21, 'b');
    const std::string exact = std::string(79, 'c');
    const std::string twoFull = std::string(79, 'd') + std::string(79, 'e');
    HelpRig r({hundred, exact, "", twoFull, "after"});
    ASSERT_TRUE(r.load());
    EXPECT_EQ(r.viewer.helpLineCount(), 7);
    r.run("");
    r.expectPage({std::string(79, 'a'), std::string(21, 'b'), exact, "", std::string(79, 'd'), std::string(79, 'e'),
                  "after"});
}

TEST(HelpViewer, SlotsEndAtOneHundredSixtyOne) {
    // 160 lines, then a long line of which only the first 79 characters fit.
    auto lines = numberedLines(160);
    lines.push_back(std::string(79, 'x') + "dropped");
    lines.push_back("also dropped");
    HelpRig r(lines);
    ASSERT_TRUE(r.load());
    EXPECT_EQ(r.viewer.helpLineCount(), 161);
    // Eight presses lead to the page that starts at index 160, where the last slot stands alone.
    // The rest of the long line and the line after it have no slot left.
    r.run("\t" + std::string(8, '\r'));
    r.expectPage({std::string(79, 'x')});
}

TEST(HelpViewer, DosLineEndsAreNotShown) {
    HelpRig r({"first", "second"}, "\r\n");
    ASSERT_TRUE(r.load());
    r.run("");
    r.expectPage({"first", "second"});
}

TEST(HelpViewer, MissingFileGivesAnEmptyHelpScreen) {
    HelpRig r;
    EXPECT_FALSE(r.load());
    // Without a file the next line is 0 before the first run; after paging through an empty but
    // existing file it is 20.
    EXPECT_EQ(r.viewer.helpLineCount(), 0);
    EXPECT_EQ(r.viewer.helpNextLine(), 0);
    // Both page buttons are pressed with nothing loaded. Neither may write a row or fail.
    r.run("\t\r\b\r");
    MemoryConsole& con = r.engine.console;
    EXPECT_EQ(con.textAt(1, 18, 43), "Ostrel NXS-0824 Fast Ethernet Switch - Help");
    for (int row = 2; row <= 23; ++row) EXPECT_EQ(con.rowText(row), std::string(80, ' ')) << row;
    // The widths add up to the full row, 29 + 7 + 8 + 8 + 7 + 4 + 17 = 80, so PREPAGE starts at
    // column 30, NEXTPAGE at 45 and EXIT at 60.
    EXPECT_EQ(con.rowText(24), std::string(29, ' ') + "PREPAGE" + std::string(8, ' ') + "NEXTPAGE" +
                                   std::string(7, ' ') + "EXIT" + std::string(17, ' '));
}

TEST(HelpViewer, TheFirstHelpFileThatIsThereIsShown) {
    HelpRig r;
    std::filesystem::create_directories("share");
    // The unnamed stream is closed at the end of the statement, so the text is in the file before
    // it is loaded.
    std::ofstream("share/morvale.hlp") << "installed help\n";
    std::ofstream("built.hlp") << "built help\n";
    // A name that does not exist is passed over, and the search ends at the first file found. The
    // order of the list decides, so built.hlp is ignored.
    EXPECT_TRUE(r.viewer.loadHelp(std::vector<std::string>{"missing.hlp", "share/morvale.hlp", "built.hlp"}));
    r.run("");
    r.expectPage({"installed help"});
}

// A help file that is there but cannot be shown says why on the Help
// screen, at once: nothing blocks on a FIFO or reads a huge file.
TEST(HelpViewer, ARefusedHelpFileShowsWhy) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::string line;
    };
    const Case cases[] = {
        {"FIFO", [] { ::mkfifo(HelpFileName, 0644); }, "morvale.hlp: is a FIFO, not a regular file"},
        {"directory", [] { std::filesystem::create_directory(HelpFileName); },
         "morvale.hlp: is a directory, not a regular file"},
        {"oversized", [] {
             { std::ofstream(HelpFileName) << "text\n"; }
             // Growing the file sets its size to one byte above the limit without writing that
             // much text.
             std::filesystem::resize_file(HelpFileName, MaxInputFileSize + 1);
         }, "morvale.hlp: larger than 4 MiB, not read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HelpRig r;
        // Runs after the rig is built, so that the relative name refers to the rig's own
        // directory.
        c.arrange();
        std::ofstream("other.hlp") << "a later help file is not tried\n";
        // A file that is present but refused ends the search, unlike a missing one. The result is
        // false, yet the reason takes the first help row, where the user can see it.
        EXPECT_FALSE(r.viewer.loadHelp(std::vector<std::string>{HelpFileName, "other.hlp"}));
        r.run("");
        r.expectPage({c.line});
    }
}

TEST(HelpViewer, ThePageSurvivesLeavingAndReenteringHelp) {
    const auto lines = numberedLines(70);
    HelpRig r(lines);
    ASSERT_TRUE(r.load());
    Screen& menu = r.engine.screens().mainMenu;
    // To HELP, two pages on, Esc to the Main Menu, HELP again.
    r.engine.run(menu, "\b\b\r\t\r\r\x1b\r");
    EXPECT_EQ(menu.currentItem, 7);
    r.expectPage(r.slice(lines, 40, 20));
    EXPECT_EQ(r.screen().currentItem, 0);
    EXPECT_TRUE(highlighted(r.engine.console, 24, 30, 7));
    EXPECT_TRUE(normal(r.engine.console, 24, 45, 8));
}

// The help text shipped with the program fits the viewer: no line is split
// (78 columns at most), there are several pages, and no control characters
// reach the screen.
TEST(HelpViewer, ShippedHelpFileFits) {
    // Three steps up from this source file lead from tests/ui to the top directory. The file is
    // read before the rig below is made, as the rig works with a help file of its own.
    const std::filesystem::path shipped =
        std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / HelpFileName;
    std::ifstream file(shipped, std::ios::binary);
    ASSERT_TRUE(file) << shipped;
    std::vector<std::string> lines;
    // getline takes off the line feed but would leave a carriage return, which the check for
    // control characters then reports.
    for (std::string line; std::getline(file, line);) lines.push_back(line);
    EXPECT_GT(lines.size(), 40u);
    EXPECT_LE(lines.size(), 161u);
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_LE(lines[i].size(), 78u) << "line " << i + 1;
        for (char ch : lines[i]) EXPECT_TRUE(ch >= 0x20 && ch < 0x7F) << "line " << i + 1;
    }
    HelpRig r(lines);
    ASSERT_TRUE(r.load());
    // As many slots as lines means that none was split and none was dropped at the end.
    EXPECT_EQ(r.viewer.helpLineCount(), static_cast<int>(lines.size()));
}

}  // namespace
}  // namespace morvale::testing
