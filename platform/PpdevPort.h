#pragma once
#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/PortIo.h"

namespace morvale {

// The system calls the ppdev backend makes on a device node, as stat(2),
// open(2), ioctl(2) and close(2) make them (-1 and errno on failure). Tests
// give a device tree of their own behind them.
class PpdevCalls {
public:
    virtual ~PpdevCalls() = default;
    virtual int stat(const char* path, struct stat* info);
    virtual int open(const char* path, int flags);
    virtual int ioctl(int fd, unsigned long request, void* argument);
    virtual int close(int fd);
};

// The real hardware through Linux ppdev. The device for a base is the
// /dev/parportN whose /proc/sys/dev/parport/parportN/base-addr starts with
// that base, or the one given with --device (used for every base the
// program selects). Devices are opened and claimed exclusively on first
// use and released on destruction; only a character device of the ppdev
// driver is opened at all. A base with no device reads 0xFF and ignores
// writes. Register accesses are paced at least 1.5 us apart.
class PpdevPort final : public PortIo {
public:
    explicit PpdevPort(std::optional<std::string> devicePath = std::nullopt);
    // The same with other places for the port table and the device nodes,
    // and other system calls on them (tests point them at their own).
    PpdevPort(std::optional<std::string> devicePath, std::string procRoot, std::string devRoot,
              PpdevCalls* calls = nullptr);
    ~PpdevPort() override;
    PpdevPort(const PpdevPort&) = delete;
    PpdevPort& operator=(const PpdevPort&) = delete;

    uint8_t read(uint16_t address) override;  // throws PortError
    void write(uint16_t address, uint8_t value) override;
    // No device named and no parportN in the port table.
    bool hostHasNoPort() const override;
    // The device of `base` (the named one for every base), opened and claimed.
    PortDevice device(uint16_t base) override;

    // Minimum time between two register accesses on a device.
    static constexpr std::chrono::nanoseconds AccessSpacing{1500};

private:
    struct Device {
        std::string path;
        int fd = -1;
        uint8_t data = 0xFF;  // last value written to the data register
    };
    // The device serving `base`, or null for an absent port; throws PortError
    // (the same one every time) when the device exists but cannot be used.
    Device* deviceFor(uint16_t base);
    // The path of the device serving `base`, or none.
    const std::optional<std::string>& pathFor(uint16_t base);
    Device* openDevice(const std::string& path);
    std::optional<std::string> deviceNameForBase(uint16_t base) const;
    std::vector<std::string> portNames() const;  // the parportN entries of the port table
    void pace();

    std::optional<std::string> devicePath_;
    PpdevCalls& calls_;
    std::string procRoot_;
    std::string devRoot_;
    std::map<std::string, Device> devices_;                 // by path, each opened once
    std::map<std::string, std::string> failures_;           // path -> message of its PortError
    std::map<uint16_t, std::optional<std::string>> paths_;  // base -> device path, or none
    std::chrono::steady_clock::time_point lastAccess_{};
};

}  // namespace morvale
