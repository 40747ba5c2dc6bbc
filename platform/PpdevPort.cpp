/*
 * Serves reads and writes of PC parallel port addresses through Linux ppdev devices. An address is
 * first reduced to one of four legacy bases, the base to a device path, and the path to an open,
 * claimed descriptor, on which one paced ioctl is then made. Each stage keeps its answer in a map,
 * so the lookup and the open happen at first use and later accesses reuse the result, a failure
 * included. A base with no path is an absent port and raises no error, while a path that cannot be
 * opened or claimed throws PortError at every use.
 */
#include "platform/PpdevPort.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <linux/major.h>
#include <linux/parport.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "platform/Printable.h"

namespace morvale {

namespace {

// The three-register ranges of these bases do not overlap, so an address matches at most one. Any
// other address counts as absent, even when a device was named.
constexpr uint16_t LegacyBases[] = {0x278, 0x2BC, 0x378, 0x3BC};

// The base whose three registers include `address`, if any.
std::optional<uint16_t> baseOf(uint16_t address) {
    for (uint16_t base : LegacyBases)
        if (address >= base && address <= base + 2) return base;
    return std::nullopt;
}

// The first decimal number of a base-addr line ("888\t1912"), if there is one.
std::optional<unsigned long> firstNumber(const std::string& text) {
    // For "888\t1912" the loop stops at the tab and gives 888, which is 0x378. A line that starts
    // with anything but blanks and a digit gives none.
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    if (i >= text.size() || text[i] < '0' || text[i] > '9') return std::nullopt;
    unsigned long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + static_cast<unsigned long>(text[i] - '0');
        if (value > 0xFFFFFFFFul) return std::nullopt;  // no I/O base is this large
    }
    return value;
}

// Why the file at `path` is no device of the ppdev driver (PP_MAJOR, 99, in
// the kernel's list of devices); "" when it is one.
std::string notPpdev(const std::string& path, const struct stat& info) {
    // Both tests are needed: block and character devices number their majors separately, so a
    // block device of major 99 belongs to another driver.
    if (S_ISCHR(info.st_mode) && major(info.st_rdev) == PP_MAJOR) return "";
    const std::string name = printable(path) + ": not a parallel port device";
    if (S_ISREG(info.st_mode)) return name;
    if (S_ISBLK(info.st_mode)) return name + " (a block device, such as a disk)";
    if (S_ISCHR(info.st_mode))
        return name + " (a character device of major " + std::to_string(major(info.st_rdev)) +
               "; the ppdev driver's have major " + std::to_string(PP_MAJOR) + ")";
    if (S_ISDIR(info.st_mode)) return name + " (a directory)";
    if (S_ISFIFO(info.st_mode)) return name + " (a FIFO)";
    if (S_ISSOCK(info.st_mode)) return name + " (a socket)";
    return name;
}

// A path that cannot be looked at: no device there, or a folder on the way
// that may not be searched.
std::string statFailure(const std::string& path, int error) {
    if (error == ENOENT || error == ENOTDIR)
        return printable(path) + ": no such device; load the ppdev module (sudo modprobe ppdev)";
    return printable(path) + ": " + std::strerror(error);
}

// Opening a device of the ppdev driver failed.
std::string openFailure(const std::string& path, int error) {
    switch (error) {
        case EACCES:
        case EPERM:
            return printable(path) +
                   ": permission denied; add your user to the group lp (sudo usermod -aG lp $USER) and log in again";
        case ENOENT:
        case ENXIO:
        case ENODEV: return printable(path) + ": no such device; load the ppdev module (sudo modprobe ppdev)";
        default: return printable(path) + ": " + std::strerror(error);
    }
}

// Covers a failure of either PPEXCL or PPCLAIM. ENXIO means a port held by another driver here,
// whereas from open it is reported as a missing device.
std::string claimFailure(const std::string& path, int error) {
    switch (error) {
        case EBUSY:
        case ENXIO:
            return printable(path) +
                   ": held by another driver (exclusive access refused); unload the printer driver"
                   " (sudo modprobe -r lp), whose reset pulse would also reset the switch";
        case ENOTTY:
        case EINVAL: return printable(path) + ": not a parallel port device";
        default: return printable(path) + ": cannot claim the port: " + std::strerror(error);
    }
}

// The calls of the real system; it keeps no state.
PpdevCalls& systemCalls() {
    static PpdevCalls calls;
    return calls;
}

}  // namespace

// The leading :: reaches the system's function; without it each of these members would call
// itself.
int PpdevCalls::stat(const char* path, struct stat* info) { return ::stat(path, info); }
int PpdevCalls::open(const char* path, int flags) { return ::open(path, flags); }
int PpdevCalls::ioctl(int fd, unsigned long request, void* argument) { return ::ioctl(fd, request, argument); }
int PpdevCalls::close(int fd) { return ::close(fd); }

PpdevPort::PpdevPort(std::optional<std::string> devicePath)
    : PpdevPort(std::move(devicePath), "/proc/sys/dev/parport", "/dev") {}

// A null `calls` selects the real system. An object passed in must outlive the port, because the
// destructor still calls through it.
PpdevPort::PpdevPort(std::optional<std::string> devicePath, std::string procRoot, std::string devRoot,
                     PpdevCalls* calls)
    : devicePath_(std::move(devicePath)),
      calls_(calls ? *calls : systemCalls()),
      procRoot_(std::move(procRoot)),
      devRoot_(std::move(devRoot)) {}

PpdevPort::~PpdevPort() {
    for (auto& [path, device] : devices_) {
        // openDevice creates the map entry before it fills in the descriptor, so an entry left at
        // -1 has nothing to release.
        if (device.fd < 0) continue;
        calls_.ioctl(device.fd, PPRELEASE, nullptr);
        calls_.close(device.fd);
    }
}

// Filesystem errors come back in `error` instead of as exceptions; one in mid-listing ends it with
// the names found so far.
std::vector<std::string> PpdevPort::portNames() const {
    namespace fs = std::filesystem;
    std::vector<std::string> names;
    std::error_code error;
    fs::directory_iterator it(procRoot_, error), end;
    if (error) return names;  // no parallel port driver at all
    for (; it != end; it.increment(error)) {
        if (error) break;
        const std::string name = it->path().filename().string();
        // "parport" alone is too short and "default" has the wrong start; the next test drops
        // names such as "parport0x" and keeps "parport0".
        if (name.size() <= 7 || name.compare(0, 7, "parport") != 0) continue;
        if (name.find_first_not_of("0123456789", 7) != std::string::npos) continue;
        names.push_back(name);
    }
    return names;
}

std::optional<std::string> PpdevPort::deviceNameForBase(uint16_t base) const {
    for (const std::string& name : portNames()) {
        std::ifstream in(procRoot_ + "/" + name + "/base-addr");
        std::string line;
        if (!in || !std::getline(in, line)) continue;
        // The value is compared at full width, so 66424 (0x10378) does not pass for base 0x378.
        if (auto value = firstNumber(line); value && *value == base) return devRoot_ + "/" + name;
    }
    return std::nullopt;
}

bool PpdevPort::hostHasNoPort() const { return !devicePath_ && portNames().empty(); }

// Returns a device or throws, never null. A failed path is not tried again during this object's
// life. The returned pointer stays good while other devices are added, since std::map does not
// move its elements.
PpdevPort::Device* PpdevPort::openDevice(const std::string& path) {
    if (auto failed = failures_.find(path); failed != failures_.end()) throw PortError{failed->second};
    if (auto open = devices_.find(path); open != devices_.end()) return &open->second;

    // The return type only lets callers write "return fail(...)"; the call always throws, after
    // recording the message for later uses.
    auto fail = [&](std::string message) -> Device* {
        failures_[path] = message;
        throw PortError{std::move(message)};
    };
    // Looked at before it is opened: opening a terminal, a disk or a device
    // of any other driver read-write can already have effects.
    struct stat info {};
    if (calls_.stat(path.c_str(), &info) != 0) return fail(statFailure(path, errno));
    if (std::string why = notPpdev(path, info); !why.empty()) return fail(std::move(why));
    const int fd = calls_.open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return fail(openFailure(path, errno));
    // Exclusive: no other driver may touch the lines while the switch is ours.
    if (calls_.ioctl(fd, PPEXCL, nullptr) != 0 || calls_.ioctl(fd, PPCLAIM, nullptr) != 0) {
        // Saved first, because close may overwrite errno.
        const int error = errno;
        calls_.close(fd);
        return fail(claimFailure(path, error));
    }
    Device& device = devices_[path];
    device.path = path;
    device.fd = fd;
    return &device;
}

// "No device" is remembered too, so a port that appears later is not noticed. With a named device
// all bases share one path, and so one Device and its data value.
const std::optional<std::string>& PpdevPort::pathFor(uint16_t base) {
    auto known = paths_.find(base);
    if (known == paths_.end()) known = paths_.emplace(base, devicePath_ ? devicePath_ : deviceNameForBase(base)).first;
    return known->second;
}

PpdevPort::Device* PpdevPort::deviceFor(uint16_t base) {
    const std::optional<std::string>& path = pathFor(base);
    return path ? openDevice(*path) : nullptr;
}

// Opens the device as a side effect and turns the PortError into a report.
PortDevice PpdevPort::device(uint16_t base) {
    const std::optional<std::string> path = pathFor(base);
    if (!path) return {PortDevice::Absent, "", ""};
    try {
        openDevice(*path);
        return {PortDevice::Usable, *path, ""};
    } catch (const PortError& error) {
        return {PortDevice::Unusable, *path, error.message};
    }
}

void PpdevPort::pace() {
    // Busy-wait: sleeping would cost far more than the spacing itself.
    const auto due = lastAccess_ + AccessSpacing;
    auto now = std::chrono::steady_clock::now();
    while (now < due) now = std::chrono::steady_clock::now();
    // Taken before the ioctl, so the spacing runs from start to start and across all devices of
    // this object: an access 400 ns after the last one spins for about 1100 ns.
    lastAccess_ = now;
}

// Address 0x379 gives base 0x378 and offset 1, the status register. The device is opened even for
// a data read, so an unusable port throws there as well.
uint8_t PpdevPort::read(uint16_t address) {
    const auto base = baseOf(address);
    if (!base) return 0xFF;
    Device* device = deviceFor(*base);
    if (device == nullptr) return 0xFF;
    const unsigned offset = address - *base;
    if (offset == 0) return device->data;  // the data register is write-only for us
    unsigned char value = 0xFF;
    pace();
    // This error is not put in failures_, so the next access tries the device again.
    if (calls_.ioctl(device->fd, offset == 1 ? PPRSTATUS : PPRCONTROL, &value) != 0)
        throw PortError{printable(device->path) + ": " + std::strerror(errno)};
    return value;
}

void PpdevPort::write(uint16_t address, uint8_t value) {
    const auto base = baseOf(address);
    if (!base) return;
    Device* device = deviceFor(*base);
    if (device == nullptr) return;
    const unsigned offset = address - *base;
    if (offset == 1) return;  // the status register is an input
    unsigned char byte = value;
    pace();
    if (calls_.ioctl(device->fd, offset == 0 ? PPWDATA : PPWCONTROL, &byte) != 0)
        throw PortError{printable(device->path) + ": " + std::strerror(errno)};
    // Stored only after the ioctl succeeded, so a failed write leaves read() returning the earlier
    // value.
    if (offset == 0) device->data = value;
}

}  // namespace morvale
