// The ppdev backend's choice of device over a port table of any contents:
// entries named in every way, base-addr files holding anything, missing or
// of the wrong type, with or without a device node. Device nodes are plain
// files here (or missing), so a chosen device always fails to be claimed,
// and its error names it.
//
// For each of the four legacy bases: with no parportN entry whose base-addr
// starts with that base (in decimal, after blanks and tabs) every register
// reads 0xFF and takes writes; otherwise every access fails, always with the
// same one-line error, which names /dev/parportN of such an entry. Addresses
// outside the bases are never a device's. The host has no port exactly when
// the table holds no parportN entry.
//
// Input: up to eight entries, each a kind byte (bits 0-3 the number N,
// bits 4-6 the form below, bit 7 a device node) and a length byte, then
// that many bytes of base-addr.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <system_error>

#include "fuzz/FuzzFiles.h"
#include "platform/PpdevPort.h"

using namespace morvale;
namespace fs = std::filesystem;

namespace {

constexpr uint16_t Bases[] = {0x278, 0x2BC, 0x378, 0x3BC};

enum Form : uint8_t {
    Plain,          // parportN/base-addr
    LeadingZero,    // parport0N/base-addr: still a number
    NoNumber,       // parport/base-addr
    Suffixed,       // parportNx/base-addr
    OtherName,      // lpN/base-addr
    BaseAddrIsDir,  // parportN/base-addr/ is a directory
    NoBaseAddr,     // parportN/ is empty
    EntryIsFile,    // parportN is a file, not a directory
};

bool isPortName(const std::string& name) {
    if (name.size() <= 7 || name.compare(0, 7, "parport") != 0) return false;
    for (size_t i = 7; i < name.size(); ++i)
        if (name[i] < '0' || name[i] > '9') return false;
    return true;
}

// Whether the first line of a base-addr file starts with `base` in decimal.
bool namesBase(const std::string& contents, uint16_t base) {
    const std::string line = contents.substr(0, contents.find('\n'));
    size_t i = line.find_first_not_of(" \t");
    if (i == std::string::npos) return false;
    size_t end = i;
    while (end < line.size() && line[end] >= '0' && line[end] <= '9') ++end;
    std::string digits = line.substr(i, end - i);
    if (digits.empty()) return false;
    digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size() - 1));
    return digits == std::to_string(base);
}

struct Outcome {
    bool threw = false;
    uint8_t value = 0;
    std::string message;
};

Outcome readAt(PpdevPort& port, uint16_t address) {
    Outcome out;
    try {
        out.value = port.read(address);
    } catch (const PortError& e) {
        out.threw = true;
        out.message = e.message;
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fs::path root = fuzzing::workDir() / "ppdev";
    std::error_code ignored;
    fs::remove_all(root, ignored);
    const std::string proc = (root / "proc").string(), dev = (root / "dev").string();
    fs::create_directories(proc);
    fs::create_directories(dev);

    // name -> base-addr contents, for the entries the backend may choose.
    std::map<std::string, std::string> candidates;
    bool anyPortName = false;
    size_t at = 0;
    for (int entry = 0; entry < 8 && at + 2 <= size; ++entry) {
        const uint8_t kind = data[at];
        const size_t length = std::min<size_t>(data[at + 1], size - at - 2);
        const std::string contents(reinterpret_cast<const char*>(data + at + 2), length);
        at += 2 + length;

        const std::string n = std::to_string(kind & 0x0F);
        const auto form = static_cast<Form>((kind >> 4) & 7);
        const std::string name = form == LeadingZero ? "parport0" + n
                                 : form == NoNumber  ? "parport"
                                 : form == Suffixed  ? "parport" + n + "x"
                                 : form == OtherName ? "lp" + n
                                                     : "parport" + n;
        const fs::path dir = fs::path(proc) / name;
        if (fs::exists(dir)) continue;  // the first entry of a name stands
        if (isPortName(name)) anyPortName = true;
        if (form == EntryIsFile) {
            std::ofstream(dir) << contents;
        } else {
            fs::create_directories(dir);
            if (form == BaseAddrIsDir) {
                fs::create_directories(dir / "base-addr");
            } else if (form != NoBaseAddr) {
                std::ofstream(dir / "base-addr", std::ios::binary) << contents;
                if (isPortName(name)) candidates[name] = contents;
            }
        }
        if (kind & 0x80) std::ofstream(fs::path(dev) / name) << "";
    }

    PpdevPort port(std::nullopt, proc, dev);
    if (port.hostHasNoPort() != !anyPortName) __builtin_trap();

    for (uint16_t base : Bases) {
        std::set<std::string> devices;
        for (const auto& [name, contents] : candidates)
            if (namesBase(contents, base)) devices.insert(dev + "/" + name);

        std::optional<std::string> first;
        for (uint16_t address = base; address <= base + 2; ++address) {
            const Outcome out = readAt(port, address);
            if (devices.empty()) {
                if (out.threw || out.value != 0xFF) __builtin_trap();
                port.write(address, 0x00);  // an absent port takes writes silently
                continue;
            }
            if (!out.threw) __builtin_trap();
            if (out.message.find('\n') != std::string::npos) __builtin_trap();
            const std::string device = out.message.substr(0, out.message.find(": "));
            if (!devices.count(device)) __builtin_trap();
            if (first && *first != out.message) __builtin_trap();  // the same refusal every time
            first = out.message;
        }
    }
    // Beside the bases there is nothing to open.
    for (uint16_t address : {0x000, 0x277, 0x27B, 0x37B, 0x3BF, 0x3F8, 0xFFFF}) {
        const Outcome out = readAt(port, address);
        if (out.threw || out.value != 0xFF) __builtin_trap();
    }
    return 0;
}
