// The command line: the port base, the defaults-file path and the options.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "app/CommandLine.h"

namespace morvale {
namespace {

// Puts each argument in its own brackets, so an empty argument stays visible in a failure: {""}
// gives "[]", {"3bc", "d.dat"} gives "[3bc][d.dat]", and only an empty list gives "(none)".
std::string joined(const std::vector<std::string>& args) {
    std::string out;
    for (const auto& a : args) out += "[" + a + "]";
    return out.empty() ? "(none)" : out;
}

TEST(CommandLine, BaseArgument) {
    struct Case {
        std::vector<std::string> args;
        bool accepted;
        // Compared only when the parser returned a line. The 0 in the refused rows is filler that
        // no check reads.
        uint16_t base;
    };
    // Leading spaces and tabs, a plus sign, a 0x prefix, either letter case and a trailing h are
    // all accepted, but a leading newline is not. Leading zeros do not count towards overflow,
    // however many there are. The value must equal one of the four bases exactly: 379 is refused,
    // not rounded to 378, and -378 does not lose its sign.
    const Case cases[] = {
        {{}, true, 0x378},
        {{"3bc"}, true, 0x3BC},
        {{"3BC"}, true, 0x3BC},
        {{"0x3BC"}, true, 0x3BC},
        {{"0X3bc"}, true, 0x3BC},
        {{"278"}, true, 0x278},
        {{"2bc"}, true, 0x2BC},
        {{"378"}, true, 0x378},
        {{"378h"}, true, 0x378},
        {{" \t+378"}, true, 0x378},
        {{"0x0000000000000000000000000000378"}, true, 0x378},
        {{"379"}, false, 0},
        {{"3F8"}, false, 0},
        {{"-378"}, false, 0},
        {{""}, false, 0},
        {{"0x"}, false, 0},
        {{"h378"}, false, 0},
        {{"\n378"}, false, 0},
        {{"-x"}, false, 0},  // one dash is no option: it is a base, and a bad one
        // Overflowing digit strings saturate and never land on a base by wrapping.
        {{"10000000000000378"}, false, 0},
        {{"ffffffffffffffffffffffffffffffff378"}, false, 0},
        {{"-ffffffffffffffffffffffffffffffff"}, false, 0},
    };
    for (const Case& c : cases) {
        // The checks below fail at the same source line for every row, so the trace is what tells
        // which arguments were being parsed.
        SCOPED_TRACE(joined(c.args));
        auto line = parseCommandLine(c.args);
        // A non-fatal check, so a row with the wrong verdict does not keep the later rows from
        // running. That is why the base is read only behind a test that a line exists.
        EXPECT_EQ(line.has_value(), c.accepted);
        if (line) {
            EXPECT_EQ(line->requestedBase, c.base);
        }
    }
}

// Tests the conversion apart from the list of accepted bases, since parseCommandLine shows only
// whether a base was accepted and not which number a bad text became.
TEST(CommandLine, HexConversionStopsAtTheFirstNonDigitAndSaturates) {
    struct Case {
        const char* text;
        long value;
    };
    // Conversion ends quietly at the first character that is no hex digit: "378h" gives 0x378, and
    // "-1f" gives 1 * 16 + 15 = 31, negated. Text without digits gives 0, just as a written 0
    // would, so the result alone cannot tell the two apart; 0 is none of the accepted bases. With
    // a 64-bit long, 7fffffffffffffff and -8000000000000000 are exactly the limits, and the longer
    // strings beside them lie beyond and must stay at the limit.
    const Case cases[] = {
        {"378h", 0x378}, {"  \t-1f", -0x1F}, {"+0x2bC", 0x2BC}, {"0xg", 0}, {"0x", 0}, {"", 0}, {"zz", 0},
        {"7fffffffffffffff", LONG_MAX}, {"80000000000000000000", LONG_MAX},
        {"-8000000000000000", LONG_MIN}, {"-800000000000000000001", LONG_MIN},
    };
    for (const Case& c : cases) EXPECT_EQ(parseHexArgument(c.text), c.value) << '"' << c.text << '"';
}

TEST(CommandLine, OptionsAndPositionals) {
    // The rows fill these fields by position and leave the rest at their defaults. Add a new field
    // at the end: one put in the middle shifts the values of existing rows, and among neighbouring
    // bools that compiles without a word.
    struct Case {
        std::vector<std::string> args;
        bool accepted;
        // In a row, {} for one of these means no value, which differs from an empty string. A row
        // that names only a device therefore also checks that no simulate file was set.
        std::optional<std::string> simulate = std::nullopt, device = std::nullopt, defaults = std::nullopt;
        // The base expected when the arguments name none, as in the row with --simulate alone.
        uint16_t base = 0x378;
        bool help = false, version = false;
    };
    // Position decides what a plain argument is: the first is the base, the second the defaults
    // file, and options standing between them do not count. Option names must match in full and in
    // case, so --simulatex=s and --HELP are refused. A lone -- does not end the options but is
    // refused like an unknown one, and a repeated option is an error, not a case of the last one
    // winning.
    const Case cases[] = {
        {{"378", "my.dat"}, true, {}, {}, "my.dat"},
        {{"--simulate=s.sim"}, true, "s.sim", {}, {}},
        {{"--device=/dev/parport1", "278"}, true, {}, "/dev/parport1", {}, 0x278},
        // Options may stand anywhere.
        {{"3bc", "--simulate=s.sim", "d.dat"}, true, "s.sim", {}, "d.dat", 0x3BC},
        {{"3bc", "d.dat", "--device=/dev/x"}, true, {}, "/dev/x", "d.dat", 0x3BC},
        {{"--help"}, true, {}, {}, {}, 0x378, true},
        {{"--version"}, true, {}, {}, {}, 0x378, false, true},
        {{"--simulate=s.sim", "--device=/dev/parport0"}, false},
        {{"--device=/dev/parport0", "378", "--simulate=s.sim"}, false},
        {{"--simulate=a", "--simulate=b"}, false},
        {{"378", "a.dat", "b"}, false},
        {{"--bogus"}, false},
        {{"--"}, false},
        {{"--simulate"}, false},
        {{"--simulate="}, false},
        {{"--simulatex=s"}, false},
        {{"--device="}, false},
        {{"--HELP"}, false},
        {{"379", "--bogus"}, false},
        {{"--simulate=s.sim", "379"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(joined(c.args));
        auto line = parseCommandLine(c.args);
        // Fatal, unlike the check in BaseArgument: a wrong verdict ends the whole test and the
        // rows after it do not run. Past this point a missing line means a refusal that was
        // expected, so there is nothing more to compare.
        ASSERT_EQ(line.has_value(), c.accepted);
        if (!line) continue;
        EXPECT_EQ(line->simulateFile, c.simulate);
        EXPECT_EQ(line->devicePath, c.device);
        EXPECT_EQ(line->defaultsPath, c.defaults);
        EXPECT_EQ(line->requestedBase, c.base);
        EXPECT_EQ(line->help, c.help);
        EXPECT_EQ(line->version, c.version);
    }
}

TEST(CommandLine, CommandsWithoutTheScreens) {
    struct Case {
        std::vector<std::string> args;
        bool accepted;
        // Order matters when reading the rows: "true, true, true, false" is accepted, show, json,
        // no detect, while a --detect row needs two false values before its own true.
        bool show = false, json = false, detect = false;
        uint16_t base = 0x378;
    };
    // A command still accepts a base, before, between or after the options, but no second plain
    // argument. A bad base is refused here as it is without a command.
    const Case cases[] = {
        {{"--show"}, true, true},
        {{"--json", "2bc", "--show"}, true, true, true, false, 0x2BC},
        {{"--simulate=s.sim", "--detect", "278"}, true, false, false, true, 0x278},
        {{"--device=/dev/parport1", "--detect"}, true, false, false, true},
        {{"--show", "--detect"}, false},
        {{"--json"}, false},                  // JSON of nothing
        {{"--detect", "--json"}, false},
        {{"--show", "378", "my.dat"}, false},  // a defaults file neither reads
        {{"--detect", "378", "my.dat"}, false},
        {{"--show", "379"}, false},
        {{"--show=yes"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(joined(c.args));
        auto line = parseCommandLine(c.args);
        ASSERT_EQ(line.has_value(), c.accepted);
        if (!line) continue;
        EXPECT_EQ(line->show, c.show);
        EXPECT_EQ(line->json, c.json);
        EXPECT_EQ(line->detect, c.detect);
        EXPECT_EQ(line->requestedBase, c.base);
        // Holds for every accepted row, so it needs no column in the table.
        EXPECT_EQ(line->defaultsPath, std::nullopt);
    }
}

TEST(CommandLine, BackupAndRestore) {
    struct Case {
        std::vector<std::string> args;
        bool accepted;
        std::optional<std::string> backup = std::nullopt, restore = std::nullopt;
        bool force = false, dryRun = false;
        uint16_t base = 0x378;
    };
    // --force is accepted ahead of the --backup it depends on, and --dry-run ahead of --restore,
    // yet each is refused alone. Whether such an option has its partner can thus be decided only
    // once all arguments have been read.
    const Case cases[] = {
        {{"--backup=s.bak"}, true, "s.bak"},
        {{"--backup=s.bak", "--force"}, true, "s.bak", {}, true},
        {{"--force", "3bc", "--simulate=x.sim", "--backup=s.bak"}, true, "s.bak", {}, true, false, 0x3BC},
        {{"--restore=s.bak"}, true, {}, "s.bak"},
        {{"--dry-run", "--restore=s.bak", "278", "--device=/dev/parport1"}, true, {}, "s.bak", false, true, 0x278},
        {{"--backup=a", "--restore=b"}, false},
        {{"--backup=a", "--backup=b"}, false},
        {{"--restore=a", "--restore=b"}, false},
        {{"--backup="}, false},
        {{"--restore"}, false},
        {{"--force"}, false},                         // without --backup
        {{"--restore=s.bak", "--force"}, false},
        {{"--dry-run"}, false},                       // without --restore
        {{"--backup=s.bak", "--dry-run"}, false},
        {{"--backup=s.bak", "378", "d.dat"}, false},  // no defaults file outside the screens
        {{"--restore=s.bak", "379"}, false},
        {{"--backup=s.bak", "--simulate=x", "--device=y"}, false},
        {{"--backup=s.bak", "--show"}, false},  // one command at a time
        {{"--restore=s.bak", "--detect"}, false},
        {{"--backup=s.bak", "--json"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(joined(c.args));
        auto line = parseCommandLine(c.args);
        ASSERT_EQ(line.has_value(), c.accepted);
        if (!line) continue;
        EXPECT_EQ(line->backupFile, c.backup);
        EXPECT_EQ(line->restoreFile, c.restore);
        EXPECT_EQ(line->force, c.force);
        EXPECT_EQ(line->dryRun, c.dryRun);
        EXPECT_EQ(line->requestedBase, c.base);
        EXPECT_FALSE(line->defaultsPath);
    }
}

// --apply=FILE with its own options: --dry-run and --json as --restore and
// --show take them, and --backup (with --force) as the way back, saved
// before the apply changes anything, so that --backup is no command then.
TEST(CommandLine, Apply) {
    struct Case {
        std::vector<std::string> args;
        bool accepted;
        // For --apply both may be set at once, whereas --backup together with --restore is
        // refused.
        std::optional<std::string> apply = std::nullopt, backup = std::nullopt;
        bool dryRun = false, json = false, force = false;
        uint16_t base = 0x378;
    };
    // The role of --backup depends on whether --apply is present, not on which comes first. In the
    // row that starts with --backup=old.bak and --force, the result has apply a.json, backup
    // old.bak, no dry run, and both json and force set. Adding a --backup does not make --apply
    // and --restore compatible.
    const Case cases[] = {
        {{"--apply=a.json"}, true, "a.json"},
        {{"--apply=a.json", "--dry-run"}, true, "a.json", {}, true},
        {{"--json", "--apply=a.json"}, true, "a.json", {}, false, true},
        {{"--apply=a.json", "--dry-run", "--json", "2bc"}, true, "a.json", {}, true, true, false, 0x2BC},
        {{"--apply=a.json", "--backup=old.bak"}, true, "a.json", "old.bak"},
        {{"--backup=old.bak", "--force", "--apply=a.json", "--json"}, true, "a.json", "old.bak", false, true, true},
        {{"--apply=a.json", "--simulate=s.sim", "3bc"}, true, "a.json", {}, false, false, false, 0x3BC},
        {{"--apply=a.json", "--device=/dev/parport1"}, true, "a.json"},
        {{"--apply=a.json", "--dry-run", "--backup=old.bak"}, false},  // nothing to undo
        {{"--apply=a.json", "--force"}, false},                         // no backup to replace
        {{"--apply=a.json", "--show"}, false},
        {{"--apply=a.json", "--detect"}, false},
        {{"--apply=a.json", "--restore=s.bak"}, false},
        {{"--apply=a.json", "--restore=s.bak", "--backup=old.bak"}, false},
        {{"--apply=a.json", "--backup=a.bak", "--backup=b.bak"}, false},
        {{"--apply=a.json", "--apply=b.json"}, false},
        {{"--apply=a.json", "378", "d.dat"}, false},
        {{"--apply=a.json", "379"}, false},
        {{"--apply=a.json", "--simulate=s.sim", "--device=/dev/parport1"}, false},
        {{"--apply"}, false},
        {{"--apply="}, false},
        {{"--applyx=a.json"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(joined(c.args));
        auto line = parseCommandLine(c.args);
        ASSERT_EQ(line.has_value(), c.accepted);
        if (!line) continue;
        EXPECT_EQ(line->applyFile, c.apply);
        // The backup file is reported in the same field as for a plain --backup, so code that uses
        // the line must look at applyFile as well to tell the two apart.
        EXPECT_EQ(line->backupFile, c.backup);
        EXPECT_EQ(line->dryRun, c.dryRun);
        EXPECT_EQ(line->json, c.json);
        EXPECT_EQ(line->force, c.force);
        EXPECT_EQ(line->requestedBase, c.base);
        // One check for four fields that must stay unset whenever --apply is accepted. A failure
        // does not say which was set; the traced arguments are the clue.
        EXPECT_FALSE(line->show || line->detect || line->restoreFile || line->defaultsPath);
    }
}

// Every refusal says why, in one line.
TEST(CommandLine, ARefusalSaysWhy) {
    struct Case {
        std::vector<std::string> args;
        // Compared as a whole, so any change of wording in the parser has to be made here too.
        std::string reason;
    };
    // Rows that break more than one rule fix which reason wins: --apply with --restore and
    // --backup names the first two. A pair is named in a fixed order, whatever order was typed:
    // --restore=b before --backup=a still reads "--backup and --restore". Control characters in a
    // quoted argument come out escaped, the byte 1b as the four characters \x1b, which keeps the
    // reason on one line. A missing value and an empty one share one reason.
    const Case cases[] = {
        {{"zz"}, "base 'zz' is not 278, 2BC, 378 or 3BC"},
        {{"3\x1b]0;x\x07"}, "base '3\\x1b]0;x\\x07' is not 278, 2BC, 378 or 3BC"},
        {{"--simulate=s.sim", "379"}, "base '379' is not 278, 2BC, 378 or 3BC"},
        {{"--json"}, "--json needs --show or --apply"},
        {{"--detect", "--json"}, "--json needs --show or --apply"},
        {{"--backup=s.bak", "--json"}, "--json needs --show or --apply"},
        {{"--force"}, "--force needs --backup"},
        {{"--restore=s.bak", "--force"}, "--force needs --backup"},
        {{"--dry-run"}, "--dry-run needs --restore or --apply"},
        {{"--backup=s.bak", "--dry-run"}, "--dry-run needs --restore or --apply"},
        {{"--apply=a.json", "--dry-run", "--backup=old.bak"}, "--dry-run and --backup exclude each other"},
        {{"--apply=a.json", "--force"}, "--force needs --backup"},
        {{"--apply"}, "--apply needs a value: --apply=FILE"},
        {{"--apply="}, "--apply needs a value: --apply=FILE"},
        {{"--apply=a", "--apply=b"}, "--apply given twice"},
        {{"--apply=a.json", "--show"}, "--show and --apply exclude each other"},
        {{"--detect", "--apply=a.json"}, "--detect and --apply exclude each other"},
        {{"--apply=a.json", "--restore=s.bak"}, "--restore and --apply exclude each other"},
        {{"--apply=a.json", "--restore=s.bak", "--backup=old.bak"}, "--restore and --apply exclude each other"},
        {{"--apply=a.json", "378", "d.dat"}, "--apply takes no defaults file, only a base"},
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"--"}, "unknown option '--'"},
        {{"--show=yes"}, "unknown option '--show=yes'"},
        {{"--simulate"}, "--simulate needs a value: --simulate=FILE"},
        {{"--device="}, "--device needs a value: --device=PATH"},
        {{"--backup"}, "--backup needs a value: --backup=FILE"},
        {{"--restore="}, "--restore needs a value: --restore=FILE"},
        {{"--simulate=a", "--simulate=b"}, "--simulate given twice"},
        {{"--backup=a", "--backup=b"}, "--backup given twice"},
        {{"--simulate=s.sim", "--device=/dev/parport0"}, "--simulate and --device exclude each other"},
        {{"378", "a.dat", "b"}, "at most a base and a defaults file; 'b' is one argument too many"},
        {{"--show", "--detect"}, "--show and --detect exclude each other"},
        {{"--restore=b", "--backup=a"}, "--backup and --restore exclude each other"},
        {{"--show", "378", "my.dat"}, "--show takes no defaults file, only a base"},
        {{"--backup=s.bak", "378", "d.dat"}, "--backup takes no defaults file, only a base"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(joined(c.args));
        // A marker no refusal uses: if the parser refuses without giving a reason, the comparison
        // below shows this text.
        std::string reason = "(none given)";
        EXPECT_FALSE(parseCommandLine(c.args, &reason));
        EXPECT_EQ(reason, c.reason);
    }
    // Starts non-empty so that even clearing the string on an accepted line would be noticed.
    std::string untouched = "(none given)";
    EXPECT_TRUE(parseCommandLine({"--show", "2bc"}, &untouched));
    EXPECT_EQ(untouched, "(none given)") << "an accepted line has no reason";
}

}  // namespace
}  // namespace morvale
