#pragma once
#include <string_view>
#include <type_traits>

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

// The termination signals (SIGINT, SIGTERM, SIGHUP, SIGQUIT from Ctrl-\)
// only set a flag; the program looks at it between EEPROM byte operations,
// in waits and while waiting for a key, so a signal never cuts a bus
// transaction in half. The first signal received is the one acted on.
class TerminationSignals {
public:
    // Installs the handlers (after ncurses has installed its own).
    static void install();
    // The signal received, or 0.
    static int pending();
    // Throws ProgramExit{128 + signal} when a signal is pending and no Hold
    // is in force.
    static void checkpoint();
    // Forgets a pending signal (tests only).
    static void clear();

    // While a Hold lives, checkpoints do nothing: a signal that comes stays
    // pending and is acted on at the first checkpoint after the outermost
    // Hold has ended. Holds nest.
    class Hold {
    public:
        Hold();
        ~Hold();
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;
    };

    // Runs `sequence` (a change of the switch's EEPROMs that must not be
    // left half done: every byte write, the checksum update, the read-back)
    // to its end whatever signals come, then acts on one that came: the
    // program then leaves before the caller shows any outcome. A signal
    // already pending ends the program before the sequence starts. Inside
    // another sequence it simply joins that one. Returns what `sequence`
    // returns.
    template <typename Sequence>
    static auto runUninterrupted(Sequence&& sequence) {
        checkpoint();
        if constexpr (std::is_void_v<std::invoke_result_t<Sequence&>>) {
            {
                Hold hold;
                sequence();
            }
            checkpoint();
        } else {
            auto result = [&] {
                Hold hold;
                return sequence();
            }();
            checkpoint();
            return result;
        }
    }
};

// Gives the terminal back when the process dies of SIGSEGV, SIGBUS, SIGFPE,
// SIGILL or SIGABRT while the full-screen display is up. The handlers only
// write(2) bytes prepared beforehand and set the saved terminal modes.
class TerminalRescue {
public:
    // Installs the crash handlers. On a crash: resetBytes go to fd, `modes`
    // are set on fd, and the signal is raised again with the action it had
    // before. A byte string longer than the fixed storage is cut.
    static void arm(int fd, std::string_view resetBytes, const termios& modes);
    // Puts the earlier crash handlers back; safe when not armed.
    static void disarm();
};

}  // namespace morvale
