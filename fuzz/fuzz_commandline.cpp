// Any argument vector (the input cut at NUL bytes) through the command
// line parser. It is refused exactly when it breaks a rule of the usage
// line: an option other than --help, --version, --show, --json, --detect,
// --simulate=FILE, --device=PATH, --backup=FILE, --restore=FILE,
// --apply=FILE, --force and --dry-run (a value must not be empty); one of
// the options with a value given twice, or --simulate and --device both
// given; more than two other arguments; two of --show, --detect, --backup,
// --restore and --apply (--backup with --apply is the apply's way back, not
// a second mode), --json without --show or --apply, --force without
// --backup, --dry-run without --restore or --apply, --dry-run with
// --backup, or a second other argument (a defaults file) with any of those
// modes; or,
// unless help or the version is asked for, a first argument that does not
// read as one of the bases 278, 2BC, 378 and 3BC. Accepted, it holds every
// path exactly as given and the base read from the first argument (378
// when there is none).
//
// The base is judged here from its text: blanks and tabs, an optional
// sign, an optional 0x before a digit, then hexadecimal digits up to the
// first other character; a base is those digits, leading zeros aside, read
// without a minus sign.
#include <cctype>
#include <climits>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/CommandLine.h"

using namespace morvale;

namespace {

bool hexDigit(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

std::optional<uint16_t> baseNamed(const std::string& text) {
    size_t i = text.find_first_not_of(" \t");
    if (i == std::string::npos) return std::nullopt;
    bool negative = false;
    if (text[i] == '+' || text[i] == '-') negative = text[i++] == '-';
    if (i + 2 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X') && hexDigit(text[i + 2]))
        i += 2;
    size_t end = i;
    while (end < text.size() && hexDigit(text[end])) ++end;
    std::string digits = text.substr(i, end - i);
    digits.erase(0, digits.find_first_not_of('0'));
    for (char& c : digits) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (negative) return std::nullopt;
    if (digits == "278") return 0x278;
    if (digits == "2bc") return 0x2BC;
    if (digits == "378") return 0x378;
    if (digits == "3bc") return 0x3BC;
    return std::nullopt;
}

// The value of "--name=VALUE".
std::optional<std::string> valueOf(const std::string& arg, const std::string& name) {
    const std::string prefix = name + "=";
    if (arg.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
    return arg.substr(prefix.size());
}

// The hexadecimal conversion itself: the value the digits stand for,
// saturated at the ends of a long.
void checkConversion(const std::string& text) {
    size_t i = text.find_first_not_of(" \t");
    if (i == std::string::npos) i = text.size();
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    if (i + 2 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X') && hexDigit(text[i + 2]))
        i += 2;
    unsigned __int128 magnitude = 0;
    for (; i < text.size() && hexDigit(text[i]); ++i) {
        const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
        magnitude = magnitude * 16 + static_cast<unsigned>(c <= '9' ? c - '0' : c - 'a' + 10);
        if (magnitude > (static_cast<unsigned __int128>(1) << 64)) magnitude = static_cast<unsigned __int128>(1) << 64;
    }
    const __int128 value = negative ? -static_cast<__int128>(magnitude) : static_cast<__int128>(magnitude);
    const __int128 expected = value > LONG_MAX ? LONG_MAX : value < LONG_MIN ? LONG_MIN : value;
    if (parseHexArgument(text) != expected) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Each NUL ends an argument, and so does the end of a non-empty rest.
    std::vector<std::string> args;
    std::string current;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            args.push_back(current);
            current.clear();
        } else {
            current += static_cast<char>(data[i]);
        }
    }
    if (!current.empty()) args.push_back(current);

    bool valid = true, help = false, version = false, show = false, json = false, detect = false;
    bool force = false, dryRun = false;
    std::optional<std::string> simulate, device, backup, restore, apply;
    std::vector<std::string> positional;
    for (const std::string& arg : args) {
        if (arg.compare(0, 2, "--") != 0) {
            positional.push_back(arg);
        } else if (arg == "--help") {
            help = true;
        } else if (arg == "--version") {
            version = true;
        } else if (arg == "--show") {
            show = true;
        } else if (arg == "--json") {
            json = true;
        } else if (arg == "--detect") {
            detect = true;
        } else if (auto file = valueOf(arg, "--simulate"); file && !file->empty()) {
            valid = valid && !simulate;
            simulate = file;
        } else if (auto path = valueOf(arg, "--device"); path && !path->empty()) {
            valid = valid && !device;
            device = path;
        } else if (auto saved = valueOf(arg, "--backup"); saved && !saved->empty()) {
            valid = valid && !backup;
            backup = saved;
        } else if (auto source = valueOf(arg, "--restore"); source && !source->empty()) {
            valid = valid && !restore;
            restore = source;
        } else if (auto settings = valueOf(arg, "--apply"); settings && !settings->empty()) {
            valid = valid && !apply;
            apply = settings;
        } else if (arg == "--force") {
            force = true;
        } else if (arg == "--dry-run") {
            dryRun = true;
        } else {
            valid = false;
        }
    }
    valid = valid && !(simulate && device) && positional.size() <= 2;
    const int modes = int(show) + int(detect) + int(backup && !apply) + int(restore.has_value()) + int(apply.has_value());
    valid = valid && modes <= 1 && (show || apply || !json) && (!force || backup) && (!dryRun || restore || apply);
    valid = valid && !(dryRun && backup);
    valid = valid && (modes == 0 || positional.size() <= 1);
    std::optional<uint16_t> base;
    if (!positional.empty()) base = baseNamed(positional[0]);
    if (!help && !version && !positional.empty() && !base) valid = false;

    std::string reason;
    const std::optional<CommandLine> line = parseCommandLine(args, &reason);
    if (line.has_value() != valid) __builtin_trap();
    // A refusal says why, in one line; an accepted line gives no reason.
    if (line.has_value() != reason.empty() || reason.find('\n') != std::string::npos) __builtin_trap();
    if (!positional.empty()) checkConversion(positional[0]);
    if (!line) return 0;

    if (line->help != help || line->version != version) __builtin_trap();
    if (line->show != show || line->json != json || line->detect != detect) __builtin_trap();
    if (line->simulateFile != simulate || line->devicePath != device) __builtin_trap();
    if (line->backupFile != backup || line->restoreFile != restore || line->applyFile != apply) __builtin_trap();
    if (line->force != force || line->dryRun != dryRun) __builtin_trap();
    const std::optional<std::string> first = positional.empty() ? std::nullopt : std::optional(positional[0]);
    const std::optional<std::string> second = positional.size() < 2 ? std::nullopt : std::optional(positional[1]);
    if (line->baseArgument != first || line->defaultsPath != second) __builtin_trap();
    if (!help && !version && line->requestedBase != base.value_or(0x378)) __builtin_trap();
    return 0;
}
