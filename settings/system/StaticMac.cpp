#include <cstdio>
#include <string>

#include "access/SwitchLayout.h"
#include "settings/system/StaticMacSettings.h"
#include "ui/FieldText.h"
#include "ui/ScreenBuild.h"

namespace morvale {

namespace {
constexpr int MacEntries = layout::StaticMacEntries;
constexpr int FieldsPerRow = 4;  // two entries of a port and an address field

// Switch-wide: the whole table, then the end marker that makes its entries
// count. A difference in one chip's table ends that chip's comparison; its
// end marker is still read, and so are the later chips.
constexpr ApplyRange StaticMacBytes[] = {
    {layout::StaticMacTable, ApplySource::SwitchWide, ReadBack::StopRange},
    {layout::StaticMacEnd, ApplySource::SwitchWide, ReadBack::StopRange},
};

constexpr size_t OctetAt[6] = {1, 4, 7, 10, 13, 16};  // character positions in a MAC field text

// Entry e is the port field 2e and the MAC field 2e + 1.
ScreenItem& portField(Screen& screen, int e) { return screen.item(2 * e); }
ScreenItem& macField(Screen& screen, int e) { return screen.item(2 * e + 1); }

// A character of a field text; places beyond a short text read as blanks.
char at(const std::string& text, size_t i) { return i < text.size() ? text[i] : ' '; }

// The two-place octet at `pos`: a blank before or after a single digit is
// passed over ("a " and " a" both read 0x0a).
uint8_t readOctet(const std::string& text, size_t pos) {
    unsigned value = 0;
    for (size_t k = 0; k < 2; ++k) {
        const int d = hexDigit(at(text, pos + k));
        if (d < 0) {
            if (value == 0 && at(text, pos + k) == ' ') continue;
            break;
        }
        value = value * 16 + unsigned(d);
    }
    return static_cast<uint8_t>(value);
}

bool octetBlank(const std::string& text, size_t pos) { return at(text, pos) == ' ' && at(text, pos + 1) == ' '; }

// Two MAC field texts name the same address: typed alike, or complete and
// equal octet by octet however each octet was typed ("a ", " a" and "0a").
bool sameAddress(const std::string& a, const std::string& b) {
    if (a == b) return true;
    for (size_t pos : OctetAt)
        if (octetBlank(a, pos) || octetBlank(b, pos) || readOctet(a, pos) != readOctet(b, pos)) return false;
    return true;
}
}  // namespace

StaticMacSettings::StaticMacSettings(ScreenEngine& engine, SwitchLink& link, EepromWriter& writer,
                                     const TrunkFlags& trunks)
    : engine_(engine), link_(link), writer_(writer), trunks_(trunks) {
    using namespace build;
    std::vector<ScreenItem> items;
    const ItemCallback move = bound(this, &StaticMacSettings::staticMacFieldMove);
    for (int i = 0; i < 10; ++i) {
        const int row = 8 + i;
        const bool first = i == 0;
        items.push_back(field(first ? cell(7, 5, "Port Number") : none(), row, 10, PortBlank, ItemType::DecimalField,
                              portNumber, move));
        items.push_back(field(first ? cell(7, 20, "MAC Address(Hex)") : none(), row, 20, MacBlank, ItemType::HexField,
                              macAddress, move));
        items.push_back(field(first ? cell(7, 45, "Port Number") : none(), row, 50, PortBlank, ItemType::DecimalField,
                              portNumber, move));
        items.push_back(field(first ? cell(7, 60, "MAC Address(Hex)") : none(), row, 60, MacBlank, ItemType::HexField,
                              macAddress, move));
    }
    items.push_back(button(24, 50, "APPLY", ItemType::Action, bound(this, &StaticMacSettings::applyStaticMac)));
    items.push_back(button(24, 60, "EXIT", ItemType::Exit));
    screen_ = build::screen("Static MAC Address ", std::move(items));
}

void StaticMacSettings::fitModel(const ModelInfo& model) {
    static constexpr const char* Maximum[4] = {"8", "16", "24", "32"};
    portNumber.maximum = Maximum[model.lastChip & 3];
}

bool StaticMacSettings::dataSound() {
    link_.port.selectBus(0);
    const uint8_t length = layout::staticMacTableLength(link_.bus.eepromReadByte(layout::StaticMacEnd));
    if (length % layout::StaticMacEntryBytes != 0) return false;
    for (int e = 0; e < length / layout::StaticMacEntryBytes; ++e) {
        if (link_.bus.eepromReadByte(layout::staticMacPort(e)) > layout::LargestPortByte) return false;
    }
    return true;
}

int StaticMacSettings::rowStart(int landed) const {
    return screen_.itemCount - landed == 3 ? screen_.itemCount - 6 : -1;
}

void StaticMacSettings::fillStaticMacScreen() {
    const Bank& bank = link_.bank(0);
    Screen& screen = screen_;
    const int n = layout::staticMacCount(bank[layout::StaticMacEnd.offset]);

    for (int e = 0; e < MacEntries; ++e) {
        std::string port = PortBlank;
        std::string mac = MacBlank;
        if (e < n) {
            const layout::MacEntry entry = layout::staticMacEntry(bank, e);
            char digits[8];
            std::snprintf(digits, sizeof digits, "%2d  ", entry.port + 1);
            port[1] = digits[0];
            port[2] = digits[1];
            for (size_t k = 0; k < 6; ++k) {
                std::snprintf(digits, sizeof digits, "%02x  ", entry.mac[k]);
                mac[OctetAt[k]] = digits[0];
                mac[OctetAt[k] + 1] = digits[1];
            }
        }
        portField(screen, e).value.text = port;
        macField(screen, e).value.text = mac;
    }
}

void StaticMacSettings::staticMacFieldMove(Screen& screen, const char* direction) {
    // A whole row (four items) down or up, from the last row down to APPLY
    // and from the first row up to EXIT.
    const int current = screen.currentItem;
    const int applyButton = screen.itemCount - 2, exitButton = screen.itemCount - 1;
    if (isForward(direction))
        prepareVerticalMove(screen, current + FieldsPerRow < applyButton ? current + FieldsPerRow : applyButton, true);
    else
        prepareVerticalMove(screen, current >= FieldsPerRow ? current - FieldsPerRow : exitButton, false);
}

CompactResult StaticMacSettings::compactStaticMacEntries(Screen& screen) {
    const int ports = link_.ports();

    // Of equal addresses only the last entry stays.
    for (int b = 0; b < MacEntries; ++b) {
        for (int j = b + 1; j < MacEntries; ++j) {
            if (sameAddress(macField(screen, b).value.text, macField(screen, j).value.text)) {
                portField(screen, b).value.text = PortBlank;
                macField(screen, b).value.text = MacBlank;
                break;
            }
        }
    }

    CompactResult result;
    int i = 0;
    for (int e = 0; e < MacEntries; ++e) {
        const std::string& port = portField(screen, e).value.text;
        const std::string& mac = macField(screen, e).value.text;
        if (at(port, 1) == ' ' && at(port, 2) == ' ') continue;  // an empty row

        bool incomplete = false;
        for (size_t pos : OctetAt) incomplete = incomplete || octetBlank(mac, pos);
        if (incomplete) {
            result.invalid = 1;
            continue;
        }

        StaticMacEntry& entry = StaticMacTable[size_t(i)];
        entry.port = static_cast<uint16_t>(fieldNumber(port));
        if (entry.port == 0 || entry.port > ports) continue;  // no such port: dropped quietly
        for (size_t k = 0; k < 6; ++k) entry.mac[k] = readOctet(mac, OctetAt[k]);

        if (e != i) {
            portField(screen, i).value.text = port;
            macField(screen, i).value.text = mac;
        }
        ++i;
    }
    result.count = static_cast<uint8_t>(i);
    for (int e = i; e < MacEntries; ++e) {
        portField(screen, e).value.text = PortBlank;
        macField(screen, e).value.text = MacBlank;
    }

    engine_.setNormalColors();
    for (int f = 0; f < 2 * MacEntries; ++f) engine_.drawValue(screen.item(f));
    engine_.placeCursorOnSelection(screen);
    return result;
}

void StaticMacSettings::applyStaticMac(Screen& screen, const char* /*direction*/) {
    engine_.showStatus(screen, "Applying.......");
    const CompactResult compact = compactStaticMacEntries(screen);
    if (compact.invalid) {
        engine_.showStatus(screen, "Invalid data will be filter !!");
        engine_.waitSeconds(3);
        engine_.clearStatus(screen);
    }

    encodeStaticMacs(link_.images.ConfigImage, link_.lastChip() + 1, StaticMacTable, compact.count,
                     trunks_.trunkMember);
    const ApplyOutcome outcome = writer_.apply(StaticMacBytes);
    engine_.showApplyOutcome(screen, outcome, 2);
    engine_.clearStatus(screen);
}

}  // namespace morvale
