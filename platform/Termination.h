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
    // Installs the crash handlers and wraps the SIGTSTP handler in place
    // (ncurses' own, when there is one). On a crash: styleOff if the cursor
    // style was changed, then resetBytes go to fd, `modes` are set on fd,
    // and the signal is raised again with the action it had before. Around
    // a suspend: styleOff before it and styleOn after the resume, while the
    // style is changed. Byte strings longer than the fixed storage are cut.
    static void arm(int fd, std::string_view resetBytes, std::string_view styleOff, std::string_view styleOn,
                    const termios& modes);
    // Puts the crash and suspend handlers back; safe when not armed.
    static void disarm();
    // Whether the terminal's cursor style is currently the program's (styleOn sent).
    static void setStyleChanged(bool changed);
    // True once after the process was resumed from a suspend.
    static bool takeResumed();
};

}  // namespace morvale
