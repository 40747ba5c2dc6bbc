#include "app/CommandLine.h"

#include <climits>
#include <string_view>

#include "platform/NumberText.h"
#include "platform/Printable.h"

namespace morvale {

namespace {

bool isBase(long value) { return value == 0x278 || value == 0x2BC || value == 0x378 || value == 0x3BC; }

// An argument as a reason names it, control bytes escaped; every argument a
// reason quotes passes here.
std::string quoted(std::string_view arg) {
    std::string text = "'";
    text.append(printable(arg)).append("'");
    return text;
}

// "--name=VALUE" with a non-empty VALUE: the value, else nullopt.
std::optional<std::string> optionValue(std::string_view arg, std::string_view name) {
    // The size test comes before arg[name.size()] is read, and the '=' must follow the name at
    // once: --backups=x is no --backup. A bare --backup and an empty --backup= both give nullopt,
    // so parseCommandLine's chain runs on to its last branch and refuses them.
    if (!arg.starts_with(name) || arg.size() == name.size() || arg[name.size()] != '=') return std::nullopt;
    std::string value(arg.substr(name.size() + 1));
    if (value.empty()) return std::nullopt;
    return value;
}

// The options that take a value, and what the value is.
struct ValueOption {
    std::string_view name, value;
};
constexpr ValueOption ValueOptions[] = {
    {"--simulate", "FILE"}, {"--device", "PATH"}, {"--backup", "FILE"}, {"--restore", "FILE"}, {"--apply", "FILE"}};

}  // namespace

long parseHexArgument(const std::string& text) {
    const auto [digits, negative] = numberStart(text);
    size_t i = digits;
    // "0x" counts as a prefix only when a digit follows; otherwise the 0 is the number.
    if (i + 2 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X') &&
        hexDigit(text[i + 2]) >= 0)
        i += 2;
    // Accumulate as a magnitude that saturates, so long digit strings stay defined.
    const unsigned long limit =
        negative ? static_cast<unsigned long>(LONG_MAX) + 1 : static_cast<unsigned long>(LONG_MAX);
    unsigned long magnitude = 0;
    for (int digit; i < text.size() && (digit = hexDigit(text[i])) >= 0; ++i) {
        if (magnitude > (limit - static_cast<unsigned long>(digit)) / 16)
            magnitude = limit;
        else
            magnitude = magnitude * 16 + static_cast<unsigned long>(digit);
    }
    if (!negative) return static_cast<long>(magnitude);
    if (magnitude == limit) return LONG_MIN;
    return -static_cast<long>(magnitude);
}

std::optional<CommandLine> parseCommandLine(const std::vector<std::string>& args, std::string* reason) {
    CommandLine result;
    std::vector<std::string> positional;
    auto refuse = [reason](std::string why) -> std::optional<CommandLine> {
        if (reason) *reason = std::move(why);
        return std::nullopt;
    };
    for (const std::string& arg : args) {
        std::string_view a(arg);
        if (!a.starts_with("--")) {
            positional.push_back(arg);
            continue;
        }
        if (a == "--help") {
            result.help = true;
        } else if (a == "--version") {
            result.version = true;
        } else if (a == "--show") {
            result.show = true;
        } else if (a == "--json") {
            result.json = true;
        } else if (a == "--detect") {
            result.detect = true;
        } else if (auto file = optionValue(a, "--simulate")) {
            if (result.simulateFile) return refuse("--simulate given twice");
            result.simulateFile = std::move(file);
        } else if (auto device = optionValue(a, "--device")) {
            if (result.devicePath) return refuse("--device given twice");
            result.devicePath = std::move(device);
        } else if (auto backup = optionValue(a, "--backup")) {
            if (result.backupFile) return refuse("--backup given twice");
            result.backupFile = std::move(backup);
        } else if (auto restore = optionValue(a, "--restore")) {
            if (result.restoreFile) return refuse("--restore given twice");
            result.restoreFile = std::move(restore);
        } else if (auto apply = optionValue(a, "--apply")) {
            if (result.applyFile) return refuse("--apply given twice");
            result.applyFile = std::move(apply);
        } else if (a == "--force") {
            result.force = true;
        } else if (a == "--dry-run") {
            result.dryRun = true;
        } else {
            for (const ValueOption& option : ValueOptions) {
                if (a == option.name || (a.starts_with(option.name) && a.substr(option.name.size()) == "="))
                    return refuse(std::string(option.name) + " needs a value: " + std::string(option.name) + "=" +
                                  std::string(option.value));
            }
            return refuse("unknown option " + quoted(a));
        }
    }
    if (result.simulateFile && result.devicePath) return refuse("--simulate and --device exclude each other");
    if (positional.size() > 2)
        return refuse("at most a base and a defaults file; " + quoted(positional[2]) + " is one argument too many");
    // One mode at a time, each option with its own; the modes other than
    // the full-screen program read no defaults file, so none may be given.
    // With --apply, --backup is the apply's way back, not a mode.
    std::vector<std::string_view> modes;
    if (result.show) modes.push_back("--show");
    if (result.detect) modes.push_back("--detect");
    if (result.backupFile && !result.applyFile) modes.push_back("--backup");
    if (result.restoreFile) modes.push_back("--restore");
    if (result.applyFile) modes.push_back("--apply");
    if (modes.size() > 1)
        return refuse(std::string(modes[0]) + " and " + std::string(modes[1]) + " exclude each other");
    if (result.json && !result.show && !result.applyFile) return refuse("--json needs --show or --apply");
    if (result.force && !result.backupFile) return refuse("--force needs --backup");
    if (result.dryRun && !result.restoreFile && !result.applyFile)
        return refuse("--dry-run needs --restore or --apply");
    // A dry run changes nothing, so there is nothing for a backup to undo.
    if (result.dryRun && result.backupFile) return refuse("--dry-run and --backup exclude each other");
    if (modes.size() == 1 && positional.size() > 1)
        return refuse(std::string(modes[0]) + " takes no defaults file, only a base");

    if (positional.size() >= 1) result.baseArgument = positional[0];
    if (positional.size() == 2) result.defaultsPath = positional[1];
    if (result.help || result.version) return result;

    if (result.baseArgument) {
        const long base = parseHexArgument(*result.baseArgument);
        if (!isBase(base)) return refuse("base " + quoted(*result.baseArgument) + " is not 278, 2BC, 378 or 3BC");
        result.requestedBase = static_cast<uint16_t>(base);
    }
    return result;
}

}  // namespace morvale
