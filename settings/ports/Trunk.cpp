#include "settings/ports/TrunkSettings.h"

#include <cstdio>
#include <string>

#include "access/SwitchLayout.h"
#include "platform/Termination.h"
#include "settings/SettingRules.h"
#include "ui/ModelSetup.h"
#include "ui/ScreenBuild.h"

namespace morvale {

namespace {
// The switch-wide load-balancing byte, then each chip's register block and
// forwarding masks. A difference in the load-balancing byte ends the whole
// read-back, one in the register block that chip's comparison of it; the
// masks are not read back.
constexpr ApplyRange TrunkBytes[] = {
    {layout::LoadBalancing, ApplySource::SwitchWide, ReadBack::StopSwitch},
    {layout::PortRegisters, ApplySource::ChipBank, ReadBack::StopRange},
    {layout::ForwardingMasks, ApplySource::ChipBank, ReadBack::Skip},
};
}  // namespace

TrunkSettings::TrunkSettings(ScreenEngine& engine, SwitchLink& link, EepromWriter& writer, VlanStore& vlanStore)
    : engine_(engine), link_(link), writer_(writer), vlanStore_(vlanStore) {
    using namespace build;
    // Eight trunks of four ports, then the buttons.
    std::vector<ScreenItem> items;
    for (int t = 1; t <= 8; ++t) {
        char label[40];
        const int p = 4 * (t - 1) + 1;
        std::snprintf(label, sizeof label, "Trunk %d -- Port %2d, %2d, %2d, %2d ", t, p, p + 1, p + 2, p + 3);
        items.push_back(choice(cell(4 + 2 * t, 26, label), 4 + 2 * t, 20, checkCell_));
    }
    items.push_back(button(24, 50, "APPLY", ItemType::Action, bound(this, &TrunkSettings::applyTrunk)));
    items.push_back(button(24, 60, "EXIT", ItemType::Exit));
    screen_ = build::screen("Trunk Port Assignment Menu", std::move(items));

    const std::string stars(64, '*');
    const std::string side = "*" + std::string(62, ' ') + "*";
    std::vector<ScreenItem> box;
    box.push_back(button(12, 58, "No", ItemType::Exit));
    box.back().label = cell(11, 10, "* If you apply trunking data, system will reset VLAN setting.  *");
    box.push_back(button(12, 63, "Yes", ItemType::Action));
    box.back().label = cell(12, 10, "* Are you sure you want to apply ?                             *");
    box.push_back(text(9, 10, stars));
    box.push_back(text(10, 10, side));
    box.push_back(text(13, 10, side));
    box.push_back(text(14, 10, stars));
    confirm = build::screen("", std::move(box));
}

void TrunkSettings::fitModel(const ModelInfo& model) {
    shortenList(screen_, 2 * (model.lastChip + 1) + 2, {{TrunkItem::Apply, 2}, {TrunkItem::Exit, 1}}, false);
}

void TrunkSettings::fillTrunkScreen() {
    SwitchLink& link = link_;
    const uint8_t lastChip = link.lastChip();
    trunkActive = 0;
    trunkMember.fill(0);
    for (uint8_t c = 0; c <= lastChip; ++c) {
        link.port.selectBus(c);
        for (unsigned k = 0; k < 8; ++k) {
            const uint8_t even = link.bus.eepromReadByte(layout::portRegister(k, layout::TrunkMember));
            trunkMember[8 * c + k] = (even & layout::TrunkMember.bit) ? 1 : 0;
            if (trunkMember[8 * c + k]) trunkActive = 1;
        }
    }
    // A group shows as a trunk when its first port is a member.
    Screen& screen = screen_;
    for (uint8_t g = 0; g < 2 * (lastChip + 1); ++g) setCheck(screen.item(g), trunkMember[4 * g] == 1);
}

void TrunkSettings::applyTrunk(Screen& screen, const char* /*direction*/) {
    SwitchLink& link = link_;
    const uint8_t lastChip = link.lastChip();

    // Applying trunks discards the VLANs; ask first whenever the store holds
    // one with a port of this unit. A read that finds another store than the
    // one the screens were filled from was made on a bus that stopped
    // answering: nothing is written then.
    const std::optional<layout::VlanStorePlace> store = vlanStore_.place();
    const std::vector<PortMask> vlans = vlanStore_.readVlans();
    if (store && vlanStore_.place() != store) {
        engine_.showApplyOutcome(screen, ApplyOutcome::Failed, 1);
        engine_.clearStatus(screen);
        return;
    }
    if (!vlans.empty() && vlans[0] != 0) {
        const uint8_t answer = engine_.runDialog(confirm);
        engine_.drawItems(screen);
        if (answer != 1) return;
    }

    // From the clearing of the VLAN store to the re-pointed static MAC
    // entries the switch is being changed: a signal waits for the end.
    const ApplyOutcome outcome = TerminationSignals::runUninterrupted([&] {
        // Every change of the store is followed by a read of it, which
        // renews place(); the VLAN Mapping screen reloads its table from the
        // store whenever it is entered.
        if (!vlanStore_.clearVlanStore()) return ApplyOutcome::Failed;
        vlanStore_.readVlans();

        engine_.showStatus(screen, "Applying.......");

        PortMask trunkPorts = 0;
        for (uint8_t g = 0; g < 2 * (lastChip + 1); ++g)
            if (screen.item(g).optionIndex == 1) trunkPorts |= PortMask{0xF} << (4 * g);
        trunkMember = trunkMembersOf(trunkPorts);
        trunkActive = trunkPorts != 0 ? 1 : 0;
        encodeTrunks(link.images.ConfigImage, lastChip + 1, trunkMember);

        const ApplyOutcome written = writer_.apply(TrunkBytes);
        if (written != ApplyOutcome::Ok) return written;
        return fixStaticMacDestinations() ? ApplyOutcome::Ok : ApplyOutcome::Failed;
    });

    engine_.showApplyOutcome(screen, outcome, 1);
    if (outcome == ApplyOutcome::Ok) vlanStore_.readVlans();
    engine_.clearStatus(screen);
}

bool TrunkSettings::fixStaticMacDestinations() {
    // The pass reads the chips themselves; each destination is read back as
    // soon as it is written, and its bank follows. The table lies past the
    // checksummed bytes, so no checksum changes.
    class ChipTables final : public StaticMacTables {
    public:
        ChipTables(SwitchLink& link, EepromWriter& writer) : link_(link), writer_(writer) {}
        void openChip(int chip) override { link_.port.selectBus(static_cast<uint8_t>(chip)); }
        uint8_t read(int /*chip*/, EepromAddress at) override { return link_.bus.eepromReadByte(at); }
        void write(int chip, EepromAddress at, uint8_t value) override {
            if (writer_.writeByte(static_cast<uint8_t>(chip), at, value) != ApplyOutcome::Ok) written = false;
        }
        bool written = true;

    private:
        SwitchLink& link_;
        EepromWriter& writer_;
    } chips(link_, writer_);
    repointStaticMacs(chips, link_.lastChip() + 1, trunkMember);
    // A bus that died during the pass reads as an empty or foreign table, not
    // as a failure: chip 0's version byte shows it answered to the end.
    return chips.written && link_.stillAnswers();
}

}  // namespace morvale
