// Any text as the settings file of --apply: the reader refuses it with a
// place and a problem, each one line, or gives settings that, laid over a
// factory-fresh switch of each size (VLAN EEPROM or VLAN file), are refused
// the same way or checked and encoded; encoded settings decode into what
// was asked for.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/SettingsFile.h"
#include "settings/SettingsEncoding.h"
#include "sim/SimState.h"

using namespace morvale;

namespace {

bool oneLine(const std::string& text) { return !text.empty() && text.find('\n') == std::string::npos; }

// What the encoder sees of a factory-fresh switch.
SwitchContents freshContents(int ports, bool vlanEeprom) {
    const SimState state = factoryFreshSwitch(ports, vlanEeprom);
    SwitchContents contents;
    contents.modelCode = state.modelCode;
    contents.fullDuplexSetting = state.fullDuplexSense == 0;
    for (int c = 0; c < contents.chipCount(); ++c) contents.chips[static_cast<size_t>(c)] = *state.buses[size_t(c)];
    contents.vlanStore.place = vlanEeprom ? layout::VlanStorePlace::VlanEeprom : layout::VlanStorePlace::VlanFile;
    if (vlanEeprom) contents.vlanStore.entries.assign(layout::VlanEepromEntries, 0);
    return contents;
}

const SwitchContents Fresh[] = {freshContents(8, true),  freshContents(8, false), freshContents(16, true),
                                freshContents(16, false), freshContents(24, true), freshContents(24, false)};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    SettingsProblem problem;
    const std::optional<RequestedSettings> requested = parseSettings(text, problem);
    if (!requested) {
        if (!oneLine(problem.where) || !oneLine(problem.problem)) __builtin_trap();
        return 0;
    }
    for (const SwitchContents& current : Fresh) {
        const SwitchSettings now = decodeSettings(current);
        SettingsProblem over;
        const std::optional<SwitchSettings> wanted = settingsOver(now, current.modelCode, *requested, over);
        if (!wanted) {
            if (!oneLine(over.where) || !oneLine(over.problem)) __builtin_trap();
            continue;
        }
        const EncodeResult encoded = encodeSettings(current, *wanted);
        if (!encoded.ok()) {
            for (const SettingsError& e : encoded.errors)
                if (!oneLine(e.where) || !oneLine(e.what)) __builtin_trap();
            continue;
        }
        if (decodeSettings(encoded.contents) != *wanted) __builtin_trap();
    }
    return 0;
}
