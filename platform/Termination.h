#pragma once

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

}  // namespace morvale
