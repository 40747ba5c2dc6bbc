#include "platform/Clock.h"

#include <ctime>

namespace morvale {

namespace {
// Longest single sleep: a signal that arrives just before a sleep starts is
// still noticed this soon (one that arrives during it ends it at once).
constexpr long PauseLimitNs = 50'000'000;
constexpr long SecondNs = 1'000'000'000;
}  // namespace

// Whole seconds and sleeps come from the same clock, so a sleep that ends
// at the turn of a second is followed by a reading of the new second.
uint32_t SystemClock::secondsOfDay() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<uint32_t>(now.tv_sec);
}

void SystemClock::pause() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    timespec until = now;
    if (SecondNs - now.tv_nsec <= PauseLimitNs) {
        until.tv_sec += 1;
        until.tv_nsec = 0;
    } else {
        until.tv_nsec += PauseLimitNs;
    }
    // An absolute sleep on the clock that is read: it wakes when that clock
    // reaches the target, however long the call took to start.
    clock_nanosleep(CLOCK_REALTIME, TIMER_ABSTIME, &until, nullptr);
}

std::chrono::nanoseconds SystemClock::monotonic() { return std::chrono::steady_clock::now().time_since_epoch(); }

}  // namespace morvale
