#include "platform/Clock.h"

#include <chrono>
#include <ctime>
#include <thread>

namespace morvale {

uint32_t SystemClock::secondsOfDay() {
    return static_cast<uint32_t>(std::time(nullptr));
}

void SystemClock::pause() {
    using namespace std::chrono;
    auto now = system_clock::now();
    auto intoSecond = duration_cast<milliseconds>(now.time_since_epoch()) % 1000;
    auto untilNext = milliseconds(1000) - intoSecond;
    std::this_thread::sleep_for(std::min<milliseconds>(untilNext, milliseconds(20)));
}

std::chrono::nanoseconds SystemClock::monotonic() {
    return std::chrono::steady_clock::now().time_since_epoch();
}

}  // namespace morvale
