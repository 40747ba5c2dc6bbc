#pragma once
// The VLAN Mapping screen as the VLAN tests drive and read it: the switch
// they start from, where each port's cell stands, and key scripts that
// follow the selection.
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "rig/Rig.h"

namespace morvale::testing {

// A unit of `ports` ports keeping its VLANs in the VLAN file, trunks
// balanced by port, and every forwarding mask 0, so that every mask byte a
// test checks was written by the apply under test.
inline SwitchSetup vlanSwitch(int ports) {
    return SwitchSetup(ports).withoutVlanEeprom().balanceByMac(false).masksCleared();
}

// The utility started on a switch, with the VLAN Mapping screen at hand.
struct VlanScreenRig : Rig {
    explicit VlanScreenRig(const SwitchSetup& setup) : Rig(setup), ports(setup.ports()) {}

    Screen& screen() { return screens().vlanMapping; }
    VlanStore& store() { return app.vlanStore; }
    VlanSettings& vlans() { return app.vlans; }
    bool run(const std::string& keys) { return Rig::run(screen(), keys); }

    // The screen cell of port p's value.
    static int cellRow(int port) { return 10 + 3 * ((port - 1) / 8); }
    static int cellCol(int port) { return 2 + 10 * ((port - 1) % 8); }
    std::string cellText(int port) const { return console.textAt(cellRow(port), cellCol(port), 5); }
    // The ports whose cells read "< V >" on the console.
    PortSet cellsShownOn() const {
        PortSet shown = 0;
        for (int p = 1; p <= ports; ++p)
            if (cellText(p) == On) shown |= PortSet{1} << (p - 1);
        return shown;
    }
    std::string vlanId() const { return console.textAt(7, 20, 4); }

    const int ports;
};

// Key scripts for the VLAN Mapping screen, which opens on port 1: the
// selection is followed so that every step is one Tab forward.
class VlanKeys {
public:
    explicit VlanKeys(int ports) : count_(ports + 5), ports_(ports) {}

    VlanKeys& go(int item) {
        while (at_ != item) {
            keys_ += '\t';
            if (++at_ >= count_) at_ = 1;  // item 0 is passed over
        }
        return *this;
    }
    VlanKeys& toggle(int port) {
        go(port);
        keys_ += ' ';
        return *this;
    }
    VlanKeys& toggle(std::initializer_list<int> ports) {
        for (int p : ports) toggle(p);
        return *this;
    }
    VlanKeys& toggle(const std::vector<int>& ports) {
        for (int p : ports) toggle(p);
        return *this;
    }
    VlanKeys& press(int item) {
        go(item);
        keys_ += '\r';
        return *this;
    }
    VlanKeys& next() { return press(ports_ + 2); }
    VlanKeys& previous() { return press(ports_ + 1); }
    VlanKeys& apply() { return press(ports_ + 3); }
    const std::string& keys() const { return keys_; }

private:
    int count_;
    int ports_;
    int at_ = 1;
    std::string keys_;
};

}  // namespace morvale::testing
