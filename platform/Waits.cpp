/*
 * Polls the clock until n seconds have passed, pausing between looks and, if interruptible,
 * checking for termination before each pause.
 */
#include "platform/Waits.h"

#include "platform/Termination.h"

namespace morvale {

void Waits::seconds(uint16_t n, bool interruptible) {
    if (beforeWait) beforeWait();
    const uint32_t start = clock_.secondsOfDay();
    while (static_cast<int32_t>(clock_.secondsOfDay() - (start + n)) < 0) {
        if (interruptible) TerminationSignals::checkpoint();
        clock_.pause();
    }
}

}  // namespace morvale
