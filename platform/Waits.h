#pragma once
#include <cstdint>
#include <functional>

#include "platform/Clock.h"

namespace morvale {

// Every timed wait of the program, in whole seconds of the clock: the
// messages' seconds on the screens and the holds of the switch's reset
// line. Whoever looks while the program sleeps (the user at the terminal, a
// reader of the simulated switch's state file) must see where the operation
// stands, so `beforeWait`, which the program gives once, runs before each.
class Waits {
public:
    explicit Waits(Clock& clock) : clock_(clock) {}

    // Waits until the time of day has moved on by n whole seconds (between
    // n - 1 and n seconds), pausing meanwhile. A pending termination signal
    // ends the wait early by throwing ProgramExit, unless `interruptible` is
    // false.
    void seconds(uint16_t n, bool interruptible = true);

    std::function<void()> beforeWait;

private:
    Clock& clock_;
};

}  // namespace morvale
