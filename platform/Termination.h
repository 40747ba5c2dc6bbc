#pragma once
#include <string_view>

struct termios;

namespace morvale {

// Thrown to leave the program through main's one exit path, which restores
// the terminal, releases the port and writes the simulated switch back.
struct ProgramExit {
    int status;
    // True when the switch has already been released (System Reset);
    // otherwise main gives it the one-second reset pulse on the way out.
    bool switchReleased = false;
};

// SIGINT, SIGTERM and SIGHUP only set a flag; the program looks at it
// between EEPROM byte operations, in waits and while waiting for a key, so a
// signal never cuts a bus transaction in half.
class TerminationSignals {
public:
    // Installs the handlers (after ncurses has installed its own).
    static void install();
    // The signal received, or 0.
    static int pending();
    // Throws ProgramExit{128 + signal} when a signal is pending.
    static void checkpoint();
    // Forgets a pending signal (tests only).
    static void clear();
};

// Gives the terminal back when the process dies of SIGSEGV, SIGBUS, SIGFPE,
// SIGILL or SIGABRT while the full-screen display is up, and keeps the
// terminal's cursor style right across a Ctrl-Z suspend. The handlers only
// write(2) bytes prepared beforehand and set the saved terminal modes.
class TerminalRescue {
public:
    // Installs the crash handlers. On a crash, resetBytes go to fd, `modes`
    // are set on fd, and the signal is raised again with the action it had
    // before. Byte strings longer than the fixed storage are cut.
    static void arm(int fd, std::string_view resetBytes, const termios& modes);
    // Puts the crash handlers back as they were; safe when not armed.
    static void disarm();
    // Wraps the SIGTSTP handler in place (ncurses' own) so that, while the
    // underline cursor is shown, styleOff goes out before the suspend and
    // styleOn after the resume. Does nothing when SIGTSTP has no handler.
    static void wrapSuspend(std::string_view styleOff, std::string_view styleOn);
    static void setUnderlineShown(bool shown);
    // True once after the process was resumed from a suspend.
    static bool takeResumed();
};

}  // namespace morvale
