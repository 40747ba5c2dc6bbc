#pragma once
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "platform/PortIo.h"

namespace morvale {

// A port device that exists but cannot be used; the message names the
// device and the fix.
struct PortError {
    std::string message;
};

// The real hardware through Linux ppdev. The device for a base is the
// /dev/parportN whose /proc/sys/dev/parport/parportN/base-addr starts with
// that base, or the one given with --device (used for every base the
// program selects). Devices are opened and claimed exclusively on first
// use and released on destruction. A base with no device reads 0xFF and
// ignores writes. Register accesses are paced at least 1.5 us apart.
class PpdevPort final : public PortIo {
public:
    explicit PpdevPort(std::optional<std::string> devicePath = std::nullopt);
    ~PpdevPort() override;
    PpdevPort(const PpdevPort&) = delete;
    PpdevPort& operator=(const PpdevPort&) = delete;

    uint8_t read(uint16_t address) override;   // throws PortError
    void write(uint16_t address, uint8_t value) override;

private:
    int deviceFor(uint16_t base);  // file descriptor, or -1 for an absent port
    void pace();

    std::optional<std::string> devicePath_;
    std::map<uint16_t, int> devices_;  // base -> fd (or -1)
    std::chrono::steady_clock::time_point lastAccess_{};
};

}  // namespace morvale
