#pragma once
#include <chrono>
#include <cstdint>

namespace morvale {

// The time of day in whole seconds, a monotonic reading for waits shorter
// than a second, and a way to pass time without spinning.
class Clock {
public:
    virtual ~Clock() = default;
    // Whole seconds of the time of day (wraps like a 32-bit count).
    virtual uint32_t secondsOfDay() = 0;
    // Lets time pass: at most until the next whole second, and short enough
    // (tens of milliseconds) that a pending signal is noticed quickly. A
    // pause that reaches the next second returns with secondsOfDay()
    // already showing it.
    virtual void pause() = 0;
    // Time since a fixed point of this run; never goes back.
    virtual std::chrono::nanoseconds monotonic() = 0;
};

// Wall clock; pause() sleeps until the next second or for 50 ms, whichever
// comes first.
class SystemClock final : public Clock {
public:
    uint32_t secondsOfDay() override;
    void pause() override;
    std::chrono::nanoseconds monotonic() override;
};

// Test clock: time moves only when pause() or advance() is called.
class VirtualClock final : public Clock {
public:
    explicit VirtualClock(uint64_t startMs = 1'000'000) : now_(std::chrono::milliseconds(startMs)) {}
    uint32_t secondsOfDay() override {
        return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::seconds>(now_).count());
    }
    void pause() override {
        now_ += PauseStep;
        ++pauses_;
    }
    std::chrono::nanoseconds monotonic() override { return now_; }
    void advance(uint64_t ms) { now_ += std::chrono::milliseconds(ms); }
    void advance(std::chrono::nanoseconds step) { now_ += step; }
    uint64_t nowMs() const {
        return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now_).count());
    }
    uint64_t pauses() const { return pauses_; }

private:
    static constexpr std::chrono::milliseconds PauseStep{50};
    std::chrono::nanoseconds now_;
    uint64_t pauses_ = 0;
};

}  // namespace morvale
