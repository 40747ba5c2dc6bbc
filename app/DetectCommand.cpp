/*
 * Tries every candidate base in turn and reports on each, going on after a switch has been found.
 * A base passes through a series of checks: device present, not reported before, usable, cable
 * test passed, and then the model code and each chip's version are read. The first base to get
 * through the reading is remembered with the reason start-up would refuse it, and these two values
 * alone decide the closing message and the exit status. A tested port has its switch pulsed after
 * a full read and its reset lines restored when the test or the reading fails.
 */
#include "app/DetectCommand.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "access/SwitchLayout.h"
#include "platform/Printable.h"
#include "platform/Termination.h"

namespace morvale {

namespace {

std::string hex(unsigned value, const char* format = "%02x") {
    // Room for seven characters and the terminator: a 16-bit base needs at most four digits and a
    // byte two. snprintf would cut a longer text short.
    char text[8];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// What a failed cable test's read-back says about the line.
std::string cableFailure(uint8_t readBack) {
    std::string text = "cable test failed (read back " + hex(readBack) + ", not 55: ";
    // The two constant patterns are checked first because they point at the line itself; with any
    // other byte the blame moves to the EEPROM.
    if (readBack == 0xFF) return text + "nothing answers on bus 0; is the cable plugged in and the switch on?)";
    if (readBack == 0x00) return text + "the data line of bus 0 is held low)";
    return text + "chip 0's EEPROM keeps no byte written; is it write-protected?)";
}

// A device's problem without the device's name, which the line gives already.
std::string reasonOf(const PortDevice& device) {
    const std::string prefix = printable(device.name) + ": ";
    // Searching backwards from position 0 can only match at the start, so this is a prefix test. A
    // problem that does not start with the device's name is returned whole.
    return device.problem.rfind(prefix, 0) == 0 ? device.problem.substr(prefix.size()) : device.problem;
}

}  // namespace

int detectPorts(Morvale& app, uint16_t requestedBase, std::ostream& out, std::ostream& errors) {
    SwitchLink& link = app.link;
    ParallelPort& port = link.port;
    SwitchProbe& probe = app.probe;

    std::vector<uint16_t> bases(std::begin(SwitchProbe::DetectionBases), std::end(SwitchProbe::DetectionBases));
    // A requested base outside the detection order is tried last; one already in the list is not
    // tried twice.
    if (std::find(bases.begin(), bases.end(), requestedBase) == bases.end()) bases.push_back(requestedBase);

    // Start-up works on the first base whose cable test passes, in this
    // order, and then needs a version it knows on chip 0.
    std::optional<uint16_t> startUpBase;
    std::string refusal;                                   // why start-up would stop on that base
    std::vector<std::pair<std::string, uint16_t>> tested;  // device names, each with the first base it serves
    for (uint16_t base : bases) {
        std::string line = "base " + hex(base, "%X") + ": ";
        const PortDevice device = port.io().device(base);
        if (device.state == PortDevice::Absent) {
            out << line << "no device" << std::endl;
            continue;
        }
        line += device.name.empty() ? "port" : printable(device.name);
        // A device named for every base (--device) is reported once.
        const auto seen = std::find_if(tested.begin(), tested.end(),
                                       [&](const auto& t) { return !t.first.empty() && t.first == device.name; });
        if (seen != tested.end()) {
            out << line << ", as for base " << hex(seen->second, "%X") << std::endl;
            continue;
        }
        // Recorded before the usability check, so a device that cannot be used is also described
        // in full only once. Unnamed devices are recorded too, but the search above skips them and
        // they are tested for each base.
        tested.emplace_back(device.name, base);
        if (device.state == PortDevice::Unusable) {
            out << line << ", cannot be used: " << reasonOf(device) << std::endl;
            continue;
        }
        line += " (opened and claimed); ";
        port.setPortBase(base);
        try {
            uint8_t readBack = 0;
            if (!probe.cableTest(&readBack)) {
                probe.restoreResetLines();
                out << line << cableFailure(readBack) << std::endl;
                continue;
            }
            const uint8_t modelCode = port.readModelCode();
            const int chips = layout::chipsOfModel(modelCode);
            // Each chip counts for 8 ports, so two chips are reported as "16 ports, 2 chips".
            line += "cable test passed; model code " + std::to_string(modelCode) + " (" + std::to_string(8 * chips) +
                    " ports, " + std::to_string(chips) + (chips == 1 ? " chip" : " chips") + "), versions";
            std::vector<uint8_t> versions;
            for (int chip = 0; chip < chips; ++chip) {
                // The chip number doubles as the bus number, and the bus must be selected before
                // the read, which names only the byte's offset.
                port.selectBus(static_cast<uint8_t>(chip));
                versions.push_back(link.bus.eepromReadByte(layout::Version));
                line += " " + hex(versions.back());
            }
            // The switch is released as soon as it has been read.
            probe.keepPortInUse();
            port.pulseSwitchReset();
            // Only chip 0's version is judged; those of the other chips are just printed. An empty
            // problem means start-up would accept the switch.
            std::string problem;
            if (!layout::knownFormat(versions[0]))
                problem = "an EEPROM format this program does not know";
            else if (layout::unsupportedVersion(versions[0]))
                problem = "\"Error : Incorrect Version !\"";
            if (!problem.empty()) line += " (" + problem + ")";
            // Later switches are reported but cannot replace this one. If the first has an
            // unsupported version and the second a good one, the command still returns 1.
            if (!startUpBase) {
                startUpBase = base;
                refusal = problem;
            }
            out << line << std::endl;
        } catch (const PortError& error) {
            // A port error ends the work on this base only; the loop goes on with the next one.
            probe.restoreResetLines();
            out << line << "failed: " << error.message << std::endl;
        } catch (const ProgramExit& exit) {
            probe.restoreResetLines();
            throw ProgramExit{exit.status, true};  // nothing of ours is held any more
        }
    }

    if (!startUpBase) {
        errors << "morvale: no switch answers on any base" << std::endl;
        return 1;
    }
    if (!refusal.empty()) {
        errors << "morvale: start-up would stop at the switch on base " << hex(*startUpBase, "%X") << ": " << refusal
               << std::endl;
        return 1;
    }
    out << "start-up works on base " << hex(*startUpBase, "%X") << std::endl;
    return 0;
}

}  // namespace morvale
