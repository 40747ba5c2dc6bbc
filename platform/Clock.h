#pragma once
#include <cstdint>

namespace morvale {

// The time of day in whole seconds, and a way to pass time without spinning.
class Clock {
public:
    virtual ~Clock() = default;
    // Whole seconds of the time of day (wraps like a 32-bit count).
    virtual uint32_t secondsOfDay() = 0;
    // Lets time pass: at most until the next whole second, and short enough
    // (tens of milliseconds) that a pending signal is noticed quickly.
    virtual void pause() = 0;
};

// Wall clock; pause() sleeps.
class SystemClock final : public Clock {
public:
    uint32_t secondsOfDay() override;
    void pause() override;
};

// Test clock: time moves only when pause() or advance() is called.
class VirtualClock final : public Clock {
public:
    explicit VirtualClock(uint64_t startMs = 1'000'000) : nowMs_(startMs) {}
    uint32_t secondsOfDay() override { return static_cast<uint32_t>(nowMs_ / 1000); }
    void pause() override { nowMs_ += stepMs_; ++pauses_; }
    void advance(uint64_t ms) { nowMs_ += ms; }
    uint64_t nowMs() const { return nowMs_; }
    uint64_t pauses() const { return pauses_; }

private:
    uint64_t nowMs_;
    uint64_t stepMs_ = 50;
    uint64_t pauses_ = 0;
};

}  // namespace morvale
