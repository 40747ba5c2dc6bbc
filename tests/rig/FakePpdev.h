#pragma once
// A host's parallel ports for the ppdev backend without the hardware: a
// port table and device nodes under a temporary directory, and the system
// calls on the nodes answered by devices of the test's own.
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <linux/ppdev.h>
#include <linux/parport.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include "rig/TestDir.h"
#include "platform/PpdevPort.h"

namespace morvale::testing {

// proc/parportN/base-addr and dev/ under a temporary directory.
struct FakeHost {
    FakeHost() {
        std::filesystem::create_directories(dir.path() / "proc");
        std::filesystem::create_directories(dir.path() / "dev");
    }
    void port(int n, const std::string& baseAddr) {
        std::filesystem::create_directories(proc() + "/parport" + std::to_string(n));
        std::ofstream(proc() + "/parport" + std::to_string(n) + "/base-addr") << baseAddr;
    }
    // A plain file where the device node would be: it opens but is no port.
    std::string node(int n, const std::string& name = "") {
        const std::string path = dev() + "/" + (name.empty() ? "parport" + std::to_string(n) : name);
        std::ofstream(path) << "";
        return path;
    }
    std::string proc() const { return (dir.path() / "proc").string(); }
    std::string dev() const { return (dir.path() / "dev").string(); }
    TempDir dir;
};

// Device nodes answered by the test: a parallel port whose lines reach a
// port backend of the test's own (a simulated switch), one that another
// driver holds, so that claiming it fails, or one the user may not open;
// and nodes of other drivers. Every node of the ppdev driver is a character
// device of major 99. Any other path goes to the real system, so plain
// files stay plain files.
class FakePpdev final : public PpdevCalls {
public:
    // `lines` answers the port's registers at `base`.
    void portAt(const std::string& path, PortIo& lines, uint16_t base) { nodes_[path] = Node{&lines, base, false}; }
    void heldAt(const std::string& path) { nodes_[path] = Node{nullptr, 0, true}; }
    void deniedAt(const std::string& path) { nodes_[path] = Node{nullptr, 0, false, true}; }
    // A node of another driver: S_IFCHR or S_IFBLK, and its major number.
    void otherDeviceAt(const std::string& path, mode_t type, unsigned major) { others_[path] = {type, major}; }

    int stat(const char* path, struct stat* info) override {
        if (nodes_.count(path)) return device(info, S_IFCHR, 99);
        if (const auto other = others_.find(path); other != others_.end())
            return device(info, other->second.first, other->second.second);
        return PpdevCalls::stat(path, info);
    }
    int open(const char* path, int flags) override {
        ++opens;
        const auto node = nodes_.find(path);
        if (node == nodes_.end()) return PpdevCalls::open(path, flags);
        if (node->second.denied) return failWith(EACCES);
        const int fd = NextFd + static_cast<int>(opened_.size());
        opened_.push_back(&node->second);
        return fd;
    }
    int ioctl(int fd, unsigned long request, void* argument) override {
        Node* node = nodeOf(fd);
        if (!node) return PpdevCalls::ioctl(fd, request, argument);
        auto* byte = static_cast<unsigned char*>(argument);
        switch (request) {
            case PPEXCL:
                return 0;
            case PPCLAIM:
                if (node->held) return failWith(EBUSY);
                ++claims;
                return 0;
            case PPRELEASE:
                ++releases;
                return 0;
            case PPRSTATUS:
                *byte = node->lines->read(static_cast<uint16_t>(node->base + 1));
                return 0;
            case PPRCONTROL:
                *byte = node->lines->read(static_cast<uint16_t>(node->base + 2));
                return 0;
            case PPWDATA:
                node->lines->write(node->base, *byte);
                return 0;
            case PPWCONTROL:
                node->lines->write(static_cast<uint16_t>(node->base + 2), *byte);
                return 0;
            default:
                return failWith(ENOTTY);
        }
    }
    int close(int fd) override { return nodeOf(fd) ? 0 : PpdevCalls::close(fd); }

    int opens = 0;     // open calls, on any path
    int claims = 0;    // ports claimed
    int releases = 0;  // ... and released again

private:
    static constexpr int NextFd = 1000;  // far above the descriptors a test opens
    struct Node {
        PortIo* lines;
        uint16_t base;
        bool held;
        bool denied = false;
    };
    static int device(struct stat* info, mode_t type, unsigned major) {
        *info = {};
        info->st_mode = type | 0660;
        info->st_rdev = makedev(major, 0);
        return 0;
    }
    Node* nodeOf(int fd) {
        const int i = fd - NextFd;
        return i >= 0 && i < static_cast<int>(opened_.size()) ? opened_[static_cast<size_t>(i)] : nullptr;
    }
    static int failWith(int error) {
        errno = error;
        return -1;
    }
    std::map<std::string, Node> nodes_;
    std::map<std::string, std::pair<mode_t, unsigned>> others_;
    std::vector<Node*> opened_;
};

}  // namespace morvale::testing
