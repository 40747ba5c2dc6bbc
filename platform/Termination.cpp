#include "platform/Termination.h"

#include <algorithm>
#include <csignal>
#include <cerrno>
#include <cstring>
#include <termios.h>
#include <unistd.h>

#include "platform/Files.h"

namespace morvale {

namespace {
// Process-wide state that signal handlers need: a handler can reach nothing
// else. The flag of the termination signals with the depth of the holds
// that defer acting on it, and the prepared terminal reset of the crash
// handlers.
constexpr int TerminationSignalNumbers[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
volatile std::sig_atomic_t receivedSignal = 0;
int holdDepth = 0;

constexpr int CrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int CrashSignalCount = sizeof(CrashSignals) / sizeof(CrashSignals[0]);

struct ByteString {
    char bytes[256];
    size_t length = 0;
    void assign(std::string_view text) {
        length = std::min(text.size(), sizeof(bytes));
        std::memcpy(bytes, text.data(), length);
    }
    std::string_view text() const { return {bytes, length}; }
};

struct RescueState {
    ByteString reset;
    termios modes{};
    int fd = -1;
    struct sigaction previousCrash[CrashSignalCount] {};
    volatile std::sig_atomic_t armed = 0;
    volatile std::sig_atomic_t crashing = 0;
};
RescueState rescue;

extern "C" void onTerminationSignal(int signal) {
    if (receivedSignal == 0) receivedSignal = signal;
}

extern "C" void onCrashSignal(int signal) {
    int saved = errno;
    if (rescue.armed && !rescue.crashing) {
        rescue.crashing = 1;
        (void)writeAll(rescue.fd, rescue.reset.text());
        tcsetattr(rescue.fd, TCSANOW, &rescue.modes);
    }
    for (int i = 0; i < CrashSignalCount; ++i) {
        if (CrashSignals[i] == signal) sigaction(signal, &rescue.previousCrash[i], nullptr);
    }
    errno = saved;
    // Delivered with the earlier action once this handler returns; a fault
    // that repeats when the instruction runs again ends the same way.
    raise(signal);
}

}  // namespace

void TerminationSignals::install() {
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a blocked read returns so the flag is seen
    for (int signal : TerminationSignalNumbers) sigaction(signal, &action, nullptr);
}

int TerminationSignals::pending() { return receivedSignal; }

void TerminationSignals::checkpoint() {
    if (holdDepth > 0) return;
    if (int signal = receivedSignal) throw ProgramExit{128 + signal, false};
}

TerminationSignals::Hold::Hold() { ++holdDepth; }
TerminationSignals::Hold::~Hold() { --holdDepth; }

void TerminationSignals::clear() { receivedSignal = 0; }

void TerminalRescue::arm(int fd, std::string_view resetBytes, const termios& modes) {
    disarm();
    rescue.fd = fd;
    rescue.reset.assign(resetBytes);
    rescue.modes = modes;
    rescue.crashing = 0;
    struct sigaction action {};
    action.sa_handler = onCrashSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    for (int i = 0; i < CrashSignalCount; ++i) sigaction(CrashSignals[i], &action, &rescue.previousCrash[i]);
    rescue.armed = 1;
}

void TerminalRescue::disarm() {
    if (!rescue.armed) return;
    rescue.armed = 0;
    for (int i = 0; i < CrashSignalCount; ++i) sigaction(CrashSignals[i], &rescue.previousCrash[i], nullptr);
}

}  // namespace morvale
