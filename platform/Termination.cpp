#include "platform/Termination.h"

#include <csignal>
#include <initializer_list>

namespace morvale {

namespace {
// The one piece of process-wide state: a signal handler can reach nothing else.
volatile std::sig_atomic_t receivedSignal = 0;

extern "C" void onTerminationSignal(int signal) {
    if (receivedSignal == 0) receivedSignal = signal;
}
}  // namespace

void TerminationSignals::install() {
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a blocked read returns so the flag is seen
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
}

int TerminationSignals::pending() { return receivedSignal; }

void TerminationSignals::checkpoint() {
    if (int signal = receivedSignal) throw ProgramExit{128 + signal, false};
}

void TerminationSignals::clear() { receivedSignal = 0; }

}  // namespace morvale
