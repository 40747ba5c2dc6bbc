#pragma once
// Settings made through the screens with the keys a user presses: each
// screen whose settings differ driven from one settings value to another.
#include <cstdio>
#include <string>
#include <vector>

#include "rig/Rig.h"
#include "rig/VlanScreen.h"
#include "settings/SettingsValidation.h"

namespace morvale::testing {

// Key scripts that follow the selection through a screen's items, Tab by Tab.
class ItemKeys {
public:
    explicit ItemKeys(int count) : count_(count) {}
    ItemKeys& go(int item) {
        while (at_ != item) {
            keys_ += '\t';
            at_ = (at_ + 1) % count_;
        }
        return *this;
    }
    ItemKeys& add(const std::string& keys) {
        keys_ += keys;
        return *this;
    }
    // Enter accepts an entry and moves on, as Tab does.
    ItemKeys& enter() {
        keys_ += '\r';
        at_ = (at_ + 1) % count_;
        return *this;
    }
    void recount(int count, int at) {
        count_ = count;
        at_ = at;
    }
    const std::string& keys() const { return keys_; }

private:
    int count_;
    int at_ = 0;
    std::string keys_;
};

// Drives each screen whose settings differ from `was` to `wanted`, in the
// order a user applies them, on a freshly started program.
class ScreenDriver {
public:
    ScreenDriver(Rig& r, const SwitchSettings& was, const SwitchSettings& wanted)
        : r_(r), was_(was), wanted_(wanted), steps_(stepsBetween(was, wanted)) {}

    void applyAll() {
        if (steps_.aging) aging();
        if (steps_.trunks) trunks();
        if (steps_.staticMacs) staticMacs();
        if (steps_.ports) ports();
        if (steps_.vlans) vlans();
    }

private:
    void run(Screen& screen, const std::string& keys) { EXPECT_TRUE(r_.run(screen, keys + Esc)); }

    void aging() {
        // Items: the choice, the time, APPLY, EXIT. The time is stored with
        // aging enabled; disabling afterwards keeps it.
        const std::string minutes = std::to_string(wanted_.agingMinutes);
        std::string keys;
        const bool setTime = wanted_.agingEnabled || wanted_.agingMinutes != was_.agingMinutes;
        bool enabled = was_.agingEnabled;
        if (setTime) {
            if (!enabled) keys += Space;
            enabled = true;
            keys += Tab + minutes + Enter + Enter;  // the time, then APPLY
        }
        if (enabled != wanted_.agingEnabled) {
            if (setTime) keys += Tab + Tab;  // from APPLY past EXIT to the choice
            keys += Space + Tab + Enter;     // Disable passes over the time to APPLY
        }
        run(r_.screens().systemConfig, keys);
    }

    void trunks() {
        const int groups = wanted_.trunkGroups();
        ItemKeys keys(groups + 2);
        for (int g = 0; g < groups; ++g)
            if (wanted_.trunks[size_t(g)] != was_.trunks[size_t(g)]) keys.go(g).add(Space);
        keys.go(groups).add(Enter);
        if (!was_.vlans.empty()) keys.add(Tab + Enter);  // Yes: the stored VLANs go
        run(r_.screens().trunkPorts, keys.keys());
    }

    void staticMacs() {
        // Rows as a user leaves them: the wanted entries from the top, the
        // rest blanked, addresses too (equal addresses would drop a row).
        ItemKeys keys(42);
        for (int e = 0; e < 20; ++e) {
            if (e < static_cast<int>(wanted_.staticMacs.size())) {
                const SwitchSettings::StaticMac& mac = wanted_.staticMacs[size_t(e)];
                char port[4];
                std::snprintf(port, sizeof port, "%02d", mac.port);
                std::string hex = macAddressText(mac.mac);
                std::erase(hex, ':');
                keys.add(port).enter().add(hex).enter();
            } else if (e < static_cast<int>(was_.staticMacs.size())) {
                keys.add(Delete).go(2 * e + 1).add(Delete).enter();
            } else {
                keys.go(2 * e + 2);
            }
        }
        keys.go(40).add(Enter);
        run(r_.screens().staticMac, keys.keys());
    }

    void ports() {
        // Each page's changed cells, NEXTPAGE between pages, APPLY on the last.
        const int chips = wanted_.chips();
        const bool duplexRow = r_.app.link.port.readAuxStatus() == 0;
        auto buttons = [&](int page) { return duplexRow && page == 0 ? 21 : 18; };
        const int buttonCount = chips > 1 ? 4 : 2;
        ItemKeys keys(buttons(0) + buttonCount);
        for (int page = 0; page < chips; ++page) {
            auto cell = [&](int item, bool was, bool now) {
                if (was != now) keys.go(item).add(Space);
            };
            for (int k = 0; k < 8; ++k) {
                const size_t p = size_t(8 * page + k);
                cell(1 + k, was_.portSettings[p].flowControl, wanted_.portSettings[p].flowControl);
            }
            for (int k = 0; k < 8; ++k) {
                const size_t p = size_t(8 * page + k);
                cell(10 + k, was_.portSettings[p].security, wanted_.portSettings[p].security);
            }
            if (duplexRow && page == 0)
                for (int k = 0; k < 2; ++k)
                    cell(19 + k, was_.portSettings[size_t(k)].fullDuplex, wanted_.portSettings[size_t(k)].fullDuplex);
            if (page + 1 < chips) {
                keys.go(buttons(page) + 1).add(Enter);                              // NEXTPAGE
                keys.recount(buttons(page + 1) + buttonCount, buttons(page + 1) + 1);  // still on NEXTPAGE
            }
        }
        keys.go(buttons(chips - 1) + buttonCount - 2).add(Enter);
        run(r_.screens().portConfig, keys.keys());
    }

    void vlans() {
        // The trunk APPLY has cleared the rows, or they hold the stored VLANs.
        const std::vector<PortMask> rows = steps_.trunks ? std::vector<PortMask>{} : was_.vlans;
        const PortMask trunkPorts = wanted_.trunkPorts();
        const int ports = wanted_.ports;
        VlanKeys keys(ports);
        // The units a toggle moves: a port outside the trunks, or a whole trunk
        // through its first port.
        auto units = [&](PortMask mask) {
            std::vector<int> out;
            for (int p = 1; p <= ports; ++p)
                if (((mask >> (p - 1)) & 1) && (!((trunkPorts >> (p - 1)) & 1) || (p - 1) % 4 == 0)) out.push_back(p);
            return out;
        };
        const size_t shown = std::max(rows.size(), wanted_.vlans.size());
        for (size_t v = 0; v < shown; ++v) {
            if (v > 0) keys.next();
            const PortMask from = v < rows.size() ? rows[v] : 0;
            if (v >= wanted_.vlans.size()) {
                // One unit left is no VLAN, and the apply drops it.
                const std::vector<int> left = units(from);
                for (size_t u = 1; u < left.size(); ++u) keys.toggle(left[u]);
                continue;
            }
            PortMask to = wanted_.vlans[v];
            PortMask cells = from;
            if (cells == 0 && to != 0) {
                // The first port of an empty VLAN brings every trunk with it.
                const int first = units(to).front();
                keys.toggle(first);
                cells = (trunkPorts & portsOfChips(wanted_.chips())) | PortMask{1} << (first - 1);
            }
            for (int p : units(to & ~cells)) keys.toggle(p);
            for (int p : units(cells & ~to)) keys.toggle(p);
        }
        keys.apply();
        run(r_.screens().vlanMapping, keys.keys());
    }

    Rig& r_;
    const SwitchSettings& was_;
    const SwitchSettings& wanted_;
    SettingsSteps steps_;
};

}  // namespace morvale::testing
