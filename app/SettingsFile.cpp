#include "app/SettingsFile.h"

#include <algorithm>
#include <initializer_list>
#include <limits>
#include <nlohmann/json.hpp>
#include <set>
#include <utility>

#include "platform/Files.h"
#include "platform/Printable.h"

namespace morvale {

namespace {

using Json = nlohmann::json;

// A refusal on the way through the document; caught by parseSettings.
struct Refusal {
    std::string where, problem;
};

[[noreturn]] void refuse(std::string where, std::string problem) {
    throw Refusal{std::move(where), std::move(problem)};
}

std::string member(const std::string& path, std::string_view key) {
    return path.empty() ? std::string(key) : path + "." + std::string(key);
}
std::string element(const std::string& path, size_t index) { return path + "[" + std::to_string(index) + "]"; }
// The path as a message names it; the root has none of its own.
std::string named(const std::string& path) { return path.empty() ? "top level" : path; }

// Line and column (both from 1) after the first `position` characters, as
// the parser counts them in its own messages.
std::string lineAndColumn(std::string_view text, size_t position) {
    const std::string_view before = text.substr(0, std::min(position, text.size()));
    const size_t lastBreak = before.rfind('\n');
    const size_t line = 1 + static_cast<size_t>(std::count(before.begin(), before.end(), '\n'));
    const size_t column = lastBreak == std::string_view::npos ? before.size() : before.size() - lastBreak - 1;
    return "line " + std::to_string(line) + ", column " + std::to_string(std::max<size_t>(column, 1));
}

// Builds the document from the parser's events as nlohmann's own parser
// does, and refuses what that one lets pass: a key given twice in one
// object (the later one would silently win).
class DocumentBuilder {
public:
    using number_integer_t = Json::number_integer_t;
    using number_unsigned_t = Json::number_unsigned_t;
    using number_float_t = Json::number_float_t;
    using string_t = Json::string_t;
    using binary_t = Json::binary_t;

    explicit DocumentBuilder(std::string_view text) : text_(text) {}

    bool null() { return add(Json(nullptr)) != nullptr; }
    bool boolean(bool value) { return add(Json(value)) != nullptr; }
    bool number_integer(number_integer_t value) { return add(Json(value)) != nullptr; }
    bool number_unsigned(number_unsigned_t value) { return add(Json(value)) != nullptr; }
    bool number_float(number_float_t value, const string_t&) { return add(Json(value)) != nullptr; }
    bool string(string_t& value) { return add(Json(std::move(value))) != nullptr; }
    bool binary(binary_t&) { return false; }  // JSON text has none
    bool start_object(size_t) { return open(Json::object()); }
    bool key(string_t& name) {
        Level& top = levels_.back();
        if (!top.keys.insert(name).second) {
            problem = {member(top.path, name), "given twice"};
            return false;
        }
        top.key = name;
        return true;
    }
    bool end_object() {
        levels_.pop_back();
        return true;
    }
    bool start_array(size_t) { return open(Json::array()); }
    bool end_array() {
        levels_.pop_back();
        return true;
    }
    bool parse_error(size_t position, const std::string&, const nlohmann::detail::exception& error) {
        // "[json.exception.parse_error.101] parse error at line 2, column 6: syntax error ...":
        // the place and the problem; a number too large to hold says no place.
        const std::string what = error.what();
        constexpr std::string_view At = "parse error at ";
        const size_t at = what.find(At);
        const size_t colon = at == std::string::npos ? std::string::npos : what.find(": ", at);
        if (colon != std::string::npos) {
            problem = {what.substr(at + At.size(), colon - at - At.size()), what.substr(colon + 2)};
        } else {
            const size_t tag = what.find("] ");
            problem = {lineAndColumn(text_, position), tag == std::string::npos ? what : what.substr(tag + 2)};
        }
        return false;
    }

    Json document;
    SettingsProblem problem;

private:
    struct Level {
        Json* node;
        std::string path;
        std::set<std::string> keys;
        std::string key;  // the member whose value comes next
    };

    // Puts `value` where the document's next value goes; its place.
    Json* add(Json value) {
        if (levels_.empty()) {
            document = std::move(value);
            return &document;
        }
        Level& top = levels_.back();
        if (top.node->is_object()) return &((*top.node)[top.key] = std::move(value));
        top.node->push_back(std::move(value));
        return &top.node->back();
    }
    std::string nextPath() const {
        if (levels_.empty()) return {};
        const Level& top = levels_.back();
        return top.node->is_object() ? member(top.path, top.key) : element(top.path, top.node->size());
    }
    bool open(Json container) {
        std::string path = nextPath();
        Json* node = add(std::move(container));
        levels_.push_back(Level{node, std::move(path), {}, {}});
        return true;
    }

    std::string_view text_;
    std::vector<Level> levels_;
};

// A value as a message shows it: scalars as the file writes them (a long
// string cut), containers by their kind.
std::string shown(const Json& value) {
    if (value.is_object()) return "an object";
    if (value.is_array()) return "a list";
    constexpr size_t MaxShown = 40;
    std::string text = value.dump();
    if (text.size() > MaxShown) text = text.substr(0, MaxShown) + "...";
    return text;
}

[[noreturn]] void wrongType(const Json& value, const std::string& path, std::string_view expected) {
    refuse(named(path), "should be " + std::string(expected) + ", not " + shown(value));
}

const Json& expectObject(const Json& value, const std::string& path) {
    if (!value.is_object()) wrongType(value, path, "an object");
    return value;
}

const Json& expectList(const Json& value, const std::string& path) {
    if (!value.is_array()) wrongType(value, path, "a list");
    return value;
}

bool expectBool(const Json& value, const std::string& path) {
    if (!value.is_boolean()) wrongType(value, path, "true or false");
    return value.get<bool>();
}

// A whole number from `least` to `most`; `what` names the range in the
// refusal: "25 is not a port (1 to 24)".
int expectNumber(const Json& value, const std::string& path, int least, int most, std::string_view what) {
    if (!value.is_number_integer()) wrongType(value, path, "a whole number");
    // Numbers without a sign come as unsigned, and may not fit a signed one.
    const bool inRange = value.is_number_unsigned()
                             ? value.get<uint64_t>() >= static_cast<uint64_t>(std::max(least, 0)) &&
                                   value.get<uint64_t>() <= static_cast<uint64_t>(most)
                             : value.get<int64_t>() >= least && value.get<int64_t>() <= most;
    if (!inRange) refuse(path, shown(value) + " is not " + std::string(what));
    return value.get<int>();
}

std::string fromTo(int least, int most) { return std::to_string(least) + " to " + std::to_string(most); }

int expectPort(const Json& value, const std::string& path) {
    return expectNumber(value, path, 1, MostPorts, "a port (" + fromTo(1, MostPorts) + ")");
}

// The members of an object, every one of them among `known`.
void expectMembers(const Json& object, const std::string& path, std::initializer_list<std::string_view> known) {
    for (const auto& [key, value] : object.items())
        if (std::find(known.begin(), known.end(), key) == known.end()) refuse(member(path, key), "unknown key");
}

const Json* find(const Json& object, std::string_view key) {
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// A member --show writes as null when chip 0 has no EEPROM: null, like a
// member left out, asks for nothing.
const Json* findGiven(const Json& object, std::string_view key) {
    const Json* value = find(object, key);
    return value && value->is_null() ? nullptr : value;
}

const Json& required(const Json& object, const std::string& path, std::string_view key) {
    const Json* value = find(object, key);
    if (!value) refuse(path, "has no \"" + std::string(key) + "\"");
    return *value;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::array<uint8_t, 6> expectMac(const Json& value, const std::string& path) {
    if (!value.is_string()) wrongType(value, path, "a string");
    const std::string& text = value.get_ref<const std::string&>();
    std::array<uint8_t, 6> mac{};
    bool wellFormed = text.size() == 17;
    for (size_t i = 0; wellFormed && i < mac.size(); ++i) {
        const int high = hexValue(text[3 * i]), low = hexValue(text[3 * i + 1]);
        wellFormed = high >= 0 && low >= 0 && (i + 1 == mac.size() || text[3 * i + 2] == ':');
        mac[i] = static_cast<uint8_t>(high * 16 + low);
    }
    if (!wellFormed) refuse(path, shown(value) + " is not a MAC address (six hex pairs: 00:11:22:33:44:55)");
    return mac;
}

// The index of an earlier element equal to element `i`, for "the same
// ... as" refusals.
template <typename T>
std::optional<size_t> earlier(const std::vector<T>& list, size_t i) {
    const auto it = std::find(list.begin(), list.begin() + static_cast<long>(i), list[i]);
    if (it == list.begin() + static_cast<long>(i)) return std::nullopt;
    return static_cast<size_t>(it - list.begin());
}

void readModel(const Json& value, RequestedSettings& settings) {
    const std::string path = "model";
    expectMembers(expectObject(value, path), path, {"code", "chips", "ports"});
    RequestedModel model;
    if (const Json* code = find(value, "code")) model.code = expectNumber(*code, member(path, "code"), 0, 3, "0 to 3");
    if (const Json* chips = find(value, "chips"))
        model.chips = expectNumber(*chips, member(path, "chips"), 1, 3, "1 to 3");
    if (const Json* ports = find(value, "ports")) {
        const std::string at = member(path, "ports");
        const int count = expectNumber(*ports, at, 8, MostPorts, "8, 16 or 24");
        if (count % 8 != 0) refuse(at, shown(*ports) + " is not 8, 16 or 24");
        model.ports = count;
    }
    settings.model = model;
}

void readAging(const Json& value, RequestedSettings& settings) {
    const std::string path = "aging";
    expectMembers(expectObject(value, path), path, {"enabled", "minutes", "code"});
    if (const Json* enabled = find(value, "enabled"))
        settings.agingEnabled = expectBool(*enabled, member(path, "enabled"));
    if (const Json* minutes = find(value, "minutes"))
        settings.agingMinutes = expectNumber(*minutes, member(path, "minutes"), LeastAgingMinutes, MostAgingMinutes,
                                             fromTo(LeastAgingMinutes, MostAgingMinutes));
}

void readLoadBalancing(const Json& value, RequestedSettings& settings) {
    const std::string path = "load_balancing";
    if (!value.is_string()) wrongType(value, path, "\"mac\" or \"port\"");
    const std::string& mode = value.get_ref<const std::string&>();
    if (mode != "mac" && mode != "port") refuse(path, shown(value) + " is not \"mac\" or \"port\"");
    settings.balanceByMac = mode == "mac";
}

void readTrunks(const Json& value, RequestedSettings& settings) {
    const std::string path = "trunks";
    std::vector<int> trunks;
    for (const Json& group : expectList(value, path)) {
        const std::string at = element(path, trunks.size());
        trunks.push_back(
            expectNumber(group, at, 1, MostTrunkGroups, "a trunk group (" + fromTo(1, MostTrunkGroups) + ")"));
        if (auto first = earlier(trunks, trunks.size() - 1))
            refuse(at, "the same trunk group as " + element(path, *first));
    }
    settings.trunks = std::move(trunks);
}

void readPorts(const Json& value, RequestedSettings& settings) {
    const std::string path = "ports";
    std::vector<int> numbers;
    for (const Json& entry : expectList(value, path)) {
        const std::string at = element(path, numbers.size());
        expectMembers(expectObject(entry, at), at,
                      {"port", "flow_control", "security", "full_duplex", "trunk_member", "forwards_to"});
        RequestedPort port;
        port.at = numbers.size();
        port.port = expectPort(required(entry, at, "port"), member(at, "port"));
        numbers.push_back(port.port);
        if (auto first = earlier(numbers, numbers.size() - 1))
            refuse(member(at, "port"), "the same port as " + element(path, *first));
        if (const Json* flag = find(entry, "flow_control"))
            port.flowControl = expectBool(*flag, member(at, "flow_control"));
        if (const Json* flag = find(entry, "security")) port.security = expectBool(*flag, member(at, "security"));
        if (const Json* flag = find(entry, "full_duplex"))
            port.fullDuplex = expectBool(*flag, member(at, "full_duplex"));
        settings.ports.push_back(port);
    }
}

void readStaticMacs(const Json& value, RequestedSettings& settings) {
    const std::string path = "static_macs";
    expectMembers(expectObject(value, path), path, {"end_marker", "valid", "entries"});
    const Json* entries = find(value, "entries");
    if (!entries) return;
    const std::string listPath = member(path, "entries");
    expectList(*entries, listPath);
    if (entries->size() > static_cast<size_t>(layout::StaticMacEntries))
        refuse(listPath, std::to_string(entries->size()) + " entries, more than the " +
                             std::to_string(layout::StaticMacEntries) + " a switch holds");
    std::vector<RequestedStaticMac> macs;
    std::vector<std::array<uint8_t, 6>> addresses;
    for (const Json& entry : *entries) {
        const std::string at = element(listPath, macs.size());
        expectMembers(expectObject(entry, at), at, {"port", "mac", "destination"});
        RequestedStaticMac mac;
        mac.port = expectPort(required(entry, at, "port"), member(at, "port"));
        mac.mac = expectMac(required(entry, at, "mac"), member(at, "mac"));
        addresses.push_back(mac.mac);
        if (auto first = earlier(addresses, addresses.size() - 1))
            refuse(member(at, "mac"), "the same address as " + element(listPath, *first));
        macs.push_back(mac);
    }
    settings.staticMacs = std::move(macs);
}

void readVlans(const Json& value, RequestedSettings& settings) {
    const std::string path = "vlans";
    expectList(value, path);
    if (value.size() > static_cast<size_t>(MostVlans))
        refuse(path,
               std::to_string(value.size()) + " VLANs, more than the " + std::to_string(MostVlans) + " a switch holds");
    std::vector<PortMask> vlans;
    for (const Json& vlan : value) {
        const std::string at = element(path, vlans.size());
        std::vector<int> ports;
        for (const Json& port : expectList(vlan, at)) {
            const std::string portAt = element(at, ports.size());
            ports.push_back(expectPort(port, portAt));
            if (auto first = earlier(ports, ports.size() - 1))
                refuse(portAt, "the same port as " + element(at, *first));
        }
        PortMask mask = 0;
        for (int port : ports) mask |= PortMask{1} << (port - 1);
        vlans.push_back(mask);
    }
    settings.vlans = std::move(vlans);
}

RequestedSettings readDocument(const Json& document) {
    expectObject(document, "");
    expectMembers(document, "",
                  {"model", "full_duplex_setting", "chips", "hardware_version", "aging", "load_balancing", "trunks",
                   "ports", "static_macs", "vlan_store", "vlans"});
    RequestedSettings settings;
    if (const Json* value = find(document, "model")) readModel(*value, settings);
    if (const Json* value = findGiven(document, "aging")) readAging(*value, settings);
    if (const Json* value = findGiven(document, "load_balancing")) readLoadBalancing(*value, settings);
    if (const Json* value = find(document, "trunks")) readTrunks(*value, settings);
    if (const Json* value = find(document, "ports")) readPorts(*value, settings);
    if (const Json* value = findGiven(document, "static_macs")) readStaticMacs(*value, settings);
    if (const Json* value = find(document, "vlans")) readVlans(*value, settings);
    return settings;
}

}  // namespace

std::optional<RequestedSettings> parseSettings(std::string_view text, SettingsProblem& problem) {
    DocumentBuilder builder(text);
    if (!Json::sax_parse(text, &builder)) {
        problem = std::move(builder.problem);
        return std::nullopt;
    }
    try {
        return readDocument(builder.document);
    } catch (Refusal& refusal) {
        problem = {std::move(refusal.where), std::move(refusal.problem)};
        return std::nullopt;
    }
}

std::optional<RequestedSettings> readSettingsFile(const std::string& path, std::string& failure) {
    const FileRead file = readRegularFile(path);
    if (file.status != FileRead::Read) {
        failure = file.problem;
        return std::nullopt;
    }
    SettingsProblem problem;
    std::optional<RequestedSettings> settings = parseSettings(file.text, problem);
    if (!settings) failure = printable(path) + ": " + printable(problem.where) + ": " + printable(problem.problem);
    return settings;
}

}  // namespace morvale
