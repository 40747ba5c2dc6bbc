// Paths and file contents that reach a message are shown with their control
// bytes escaped: a name holding an escape sequence never drives the terminal.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sstream>
#include <string>

#include "app/BackupCommand.h"
#include "app/DetectCommand.h"
#include "app/RestoreCommand.h"
#include "platform/PpdevPort.h"
#include "rig/Rig.h"
#include "sim/SimStateFile.h"

namespace morvale::testing {
namespace {

// A name that would clear the screen and set the window title.
const std::string Hostile = "a\x1b[2J\x1b]0;owned\x07z";
// Hostile as a message must show it: each control byte becomes a backslash, an x and two lowercase
// hex digits, so ESC (0x1B) turns into the four characters \x1b, while printable bytes such as [2J
// stay as they are.
const std::string Shown = "a\\x1b[2J\\x1b]0;owned\\x07z";

// A newline passes because the messages end their lines with one. The cast keeps bytes from 0x80
// up, negative where char is signed, from counting as control bytes; DEL (0x7F) lies above the
// range and needs its own test.
bool controlFree(const std::string& text) {
    for (const char c : text)
        if ((static_cast<unsigned char>(c) < 0x20 && c != '\n') || c == 0x7F) return false;
    return true;
}

TEST(OutsideText, EveryMessageEscapesTheControlBytesOfWhatItQuotes) {
    const struct {
        const char* name;
        std::function<std::string()> message;  // what the program says, on any stream
        std::string expected;
    } cases[] = {
        {"--backup= of an existing file",
         [] {
             writeFile(Hostile, "");
             std::ostringstream out, errors;
             BackupCommand(Hostile, false, 0x378, std::nullopt, out, errors).prepare();
             return out.str() + errors.str();
         },
         "morvale: " + Shown + ": already exists; --force replaces it\n"},
        {"--restore= of a missing file",
         [] {
             std::ostringstream out, errors;
             RestoreCommand(Hostile, false, 0x378, out, errors).prepare();
             return out.str() + errors.str();
         },
         "morvale: " + Shown + ": cannot open: No such file or directory\n"},
        {"--restore= of a file that is no backup",
         [] {
             // Here the hostile text is the file's content, not its name; the newline ends the
             // first line, so the message quotes exactly Hostile.
             writeFile("x.bak", Hostile + "\n");
             std::ostringstream out, errors;
             RestoreCommand("x.bak", false, 0x378, out, errors).prepare();
             return out.str() + errors.str();
         },
         "morvale: x.bak:1: not a morvale backup: the first line is '" + Shown + "', not 'morvale-backup 1'\n"},
        {"--simulate= of a folder",
         [] {
             std::filesystem::create_directory(Hostile);
             SimStateFile file;
             std::string error;
             file.open(Hostile, error);
             return error + "\n";
         },
         Shown + ": is a directory, not a regular file\n"},
        {"--device= of a missing device, as --detect reports it",
         [] {
             PpdevPort port(Hostile);
             MemoryConsole console;
             VirtualClock clock;
             std::ostringstream out, errors;
             Morvale app(port, clock, console, errors);
             detectPorts(app, 0x378, out, errors);
             // Keeps the report's first line with its newline. Without a newline, npos + 1 wraps
             // to 0 and the result is empty, which fails the comparison.
             return out.str().substr(0, out.str().find('\n') + 1);
         },
         "base 378: " + Shown + ", cannot be used: no such device; load the ppdev module (sudo modprobe ppdev)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew before each message runs: the cases use relative names, and Hostile is a file
        // in one, missing in another and a folder in a third.
        TempDir dir;
        const std::string said = c.message();
        EXPECT_EQ(said, c.expected);
        // Independent of the expected text, so a raw control byte slipped into Shown would still
        // fail.
        EXPECT_TRUE(controlFree(said)) << said;
    }
}

}  // namespace
}  // namespace morvale::testing
