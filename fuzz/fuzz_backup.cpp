// Any backup text: the reader either refuses it with a line and a problem,
// or gives a backup that the writer writes and the reader reads back
// unchanged. Each input is read as it is and again with its last line made
// the right checksum line, so that the mutations reach the accepted path.
#include <cstdio>
#include <string>
#include <string_view>

#include "app/BackupFile.h"
#include "app/RestoreCommand.h"

using namespace morvale;

namespace {

void check(std::string_view text) {
    BackupProblem problem;
    const std::optional<SwitchBackup> backup = parseBackup(text, problem);
    if (!backup) {
        if (problem.line == 0 || problem.problem.empty()) __builtin_trap();
        return;
    }
    if (backup->vlans.size() > MostVlanEntries) __builtin_trap();
    BackupProblem again;
    const std::optional<SwitchBackup> reread = parseBackup(formatBackup(*backup), again);
    if (!reread || *reread != *backup) __builtin_trap();
    for (int ports : {8, 16, 24})
        if (const auto vlans = vlansFor(backup->vlanPlace, backup->vlans, ports))
            if (vlans->size() > (backup->vlanPlace == layout::VlanStorePlace::VlanEeprom ? 16u : MostVlanEntries))
                __builtin_trap();
}

// The text up to its last line, sealed with the checksum line of that.
std::string resealed(std::string_view text) {
    const std::string_view trimmed = text.substr(0, text.find_last_not_of('\n') + 1);
    const size_t lastLine = trimmed.rfind('\n');
    std::string body(text.substr(0, lastLine == std::string_view::npos ? 0 : lastLine + 1));
    char line[40];
    std::snprintf(line, sizeof line, "checksum crc32 %08x\n", crc32(body));
    return body + line;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    check(text);
    check(resealed(text));
    return 0;
}
