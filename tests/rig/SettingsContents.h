#pragma once
// A simulated switch as the settings encoder sees it, and random settings
// that the screens could make on it.
#include <optional>
#include <random>
#include <string>

#include "access/VlanFile.h"
#include "rig/SwitchSetup.h"
#include "settings/SettingsEncoding.h"

namespace morvale::testing {

// The chips' EEPROMs and the VLAN store of a simulated switch; `vlanFile`:
// the VLAN file's text, when there is one.
inline SwitchContents contentsOf(const SimState& state, const std::optional<std::string>& vlanFile) {
    SwitchContents contents;
    contents.modelCode = state.modelCode;
    contents.fullDuplexSetting = state.fullDuplexSense == 0;
    for (int c = 0; c < contents.chipCount(); ++c) contents.chips[size_t(c)] = *state.buses[size_t(c)];
    if (const auto& vlanEeprom = state.buses[chipmap::VlanBus]) {
        contents.vlanStore.place = layout::VlanStorePlace::VlanEeprom;
        for (PortSet entry : vlanEntries(*vlanEeprom)) contents.vlanStore.entries.push_back(entry);
    } else {
        contents.vlanStore.place = layout::VlanStorePlace::VlanFile;
        layout::VlanStoreEntries entries{};
        const int count = vlanFile ? parseVlanFile(*vlanFile, entries) : 0;
        contents.vlanStore.entries.assign(entries.begin(), entries.begin() + count);
    }
    return contents;
}
inline SwitchContents contentsOf(const SwitchSetup& setup) { return contentsOf(setup.state(), setup.vlanFileText()); }

// Random settings over `current` that validateSettings accepts: every
// setting is changed or kept at random, as a user of the screens would.
class RandomSettings {
public:
    explicit RandomSettings(unsigned seed) : rng_(seed) {}

    SwitchSettings over(const SwitchSettings& current, bool fullDuplexSetting) {
        for (;;) {
            SwitchSettings wanted = draw(current, fullDuplexSetting);
            if (validateSettings(current, wanted, fullDuplexSetting).empty()) return wanted;
        }
    }

private:
    bool chance(double p) { return std::bernoulli_distribution(p)(rng_); }
    int upTo(int most) { return std::uniform_int_distribution<int>(0, most)(rng_); }

    SwitchSettings draw(const SwitchSettings& current, bool fullDuplexSetting) {
        SwitchSettings wanted = current;
        if (chance(0.5)) {
            wanted.agingEnabled = chance(0.5);
            wanted.agingMinutes = 1 + upTo(4);
        }
        if (chance(0.5))
            for (int g = 0; g < wanted.trunkGroups(); ++g) wanted.trunks[size_t(g)] = chance(0.3);
        const bool trunksChange = wanted.trunks != current.trunks;
        wanted.balanceByMac = trunksChange || current.balanceByMac || chance(0.3);

        if (chance(0.6)) {
            wanted.staticMacs.clear();
            const int count = chance(0.2) ? 20 : upTo(6);
            for (int e = 0; e < count; ++e) {
                SwitchSettings::StaticMac mac;
                mac.port = 1 + upTo(wanted.ports - 1);
                // The index in the address keeps every address apart.
                mac.mac = {uint8_t(upTo(255)), uint8_t(upTo(255)), uint8_t(upTo(255)), uint8_t(upTo(255)),
                           uint8_t(e), uint8_t(upTo(255))};
                wanted.staticMacs.push_back(mac);
            }
        }
        for (int p = 0; p < wanted.ports; ++p) {
            SwitchSettings::Port& port = wanted.portSettings[size_t(p)];
            if (chance(0.3)) port.flowControl = !port.flowControl;
            // Security goes on only where an address is bound to the port.
            if (chance(0.3) && (port.security || hasAddress(wanted, p + 1))) port.security = !port.security;
            if (fullDuplexSetting && p < 2 && chance(0.3)) port.fullDuplex = !port.fullDuplex;
        }
        if (trunksChange) wanted.vlans.clear();
        if (chance(0.6)) {
            wanted.vlans.clear();
            const int count = upTo(std::min(4, wanted.maxVlans()));
            for (int v = 0; v < count; ++v) wanted.vlans.push_back(vlan(wanted));
        }
        return wanted;
    }

    static bool hasAddress(const SwitchSettings& settings, int port) {
        for (const SwitchSettings::StaticMac& mac : settings.staticMacs)
            if (mac.port == port && mac.mac != std::array<uint8_t, 6>{}) return true;
        return false;
    }

    // Ports joined at random, each trunk whole.
    PortMask vlan(const SwitchSettings& settings) {
        const PortMask trunkPorts = settings.trunkPorts();
        PortMask mask = 0;
        for (int p = 0; p < settings.ports; ++p) {
            const bool trunk = (trunkPorts >> p) & 1;
            if (trunk && p % 4 != 0) continue;
            if (!chance(0.35)) continue;
            mask |= trunk ? PortMask{0xF} << p : PortMask{1} << p;
        }
        return mask;
    }

    std::mt19937 rng_;
};

}  // namespace morvale::testing
