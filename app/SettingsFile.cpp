/*
 * Turns the text of a settings file into RequestedSettings in two passes, then lays the result
 * over the settings of a probed switch. The first pass feeds the JSON parser's events to
 * DocumentBuilder, which builds the document and stops at malformed text or a repeated key. The
 * second walks that document with one reader per section; a reader that meets a wrong value throws
 * a Refusal, which parseSettings turns into a SettingsProblem. Limits checked while reading are
 * those of the largest model, so settingsOver has to check ports, trunk groups and VLANs again
 * against the actual switch. Paths such as "ports[4].port" are built along the way so that a
 * message can name the place in the file.
 */
#include "app/SettingsFile.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <set>
#include <utility>

#include "access/SwitchConfiguration.h"
#include "app/SettingsKeys.h"
#include "platform/Files.h"
#include "platform/Printable.h"
#include "settings/SettingsValidation.h"

namespace morvale {

namespace {

// Objects keep the file's order of members.
using Json = nlohmann::ordered_json;

// A refusal on the way through the document; caught by parseSettings.
struct Refusal {
    std::string where, problem;
};

// Does not return, so the expect and read functions can call it in the middle of a check and go on
// as if the value were good. It must run below parseSettings' try block, the only place that
// catches a Refusal.
[[noreturn]] void refuse(std::string where, std::string problem) {
    throw Refusal{std::move(where), std::move(problem)};
}

// At the root the path is empty and no dot is put in front: "" and "ports" give "ports", while
// "ports[4]" and "port" give "ports[4].port".
std::string member(const std::string& path, std::string_view key) {
    return path.empty() ? std::string(key) : path + "." + std::string(key);
}
std::string element(const std::string& path, size_t index) { return path + "[" + std::to_string(index) + "]"; }
// The path as a message names it; the root has none of its own.
std::string named(const std::string& path) { return path.empty() ? "top level" : path; }

// Line and column (both from 1) after the first `position` characters, as
// the parser counts them in its own messages.
std::string lineAndColumn(std::string_view text, size_t position) {
    // The parser's position can lie past the end of the text, so it is clamped before the cut.
    const std::string_view before = text.substr(0, std::min(position, text.size()));
    const size_t lastBreak = before.rfind('\n');
    const size_t line = 1 + static_cast<size_t>(std::count(before.begin(), before.end(), '\n'));
    const size_t column = lastBreak == std::string_view::npos ? before.size() : before.size() - lastBreak - 1;
    // A position that ends exactly on a line break counts 0 characters in its line; it is shown as
    // column 1.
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

    // Keeps only a view, so the text must outlive the builder.
    explicit DocumentBuilder(std::string_view text) : text_(text) {}

    // For the parser, true means go on and false means stop. add() returns the address of the
    // stored value, which is not null, so these scalar events let the parse continue.
    bool null() { return add(Json(nullptr)) != nullptr; }
    bool boolean(bool value) { return add(Json(value)) != nullptr; }
    bool number_integer(number_integer_t value) { return add(Json(value)) != nullptr; }
    bool number_unsigned(number_unsigned_t value) { return add(Json(value)) != nullptr; }
    bool number_float(number_float_t value, const string_t&) { return add(Json(value)) != nullptr; }
    // The parser hands over its own string by reference and allows it to be moved from.
    bool string(string_t& value) { return add(Json(std::move(value))) != nullptr; }
    bool binary(binary_t&) { return false; }  // JSON text has none
    bool start_object(size_t) { return open(Json::object()); }
    // Comes before the event of the member's value, whether scalar or container. The name is kept
    // in the innermost level until add() or nextPath() uses it.
    bool key(string_t& name) {
        Level& top = levels_.back();
        // The set belongs to one open object, so the same name in two different objects is fine:
        // each element of "ports" can have its own "port".
        if (!top.keys.insert(name).second) {
            problem = {member(top.path, name), "given twice"};
            return false;
        }
        top.key = name;
        return true;
    }
    bool end_object() {
        // The finished container already sits in its parent, so only the bookkeeping for it is
        // dropped, and the next value goes to the enclosing level.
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
            // Without a place in the message, only the leading "[json.exception...] " tag is cut
            // off, and the place is worked out from the position and the text.
            const size_t tag = what.find("] ");
            problem = {lineAndColumn(text_, position), tag == std::string::npos ? what : what.substr(tag + 2)};
        }
        // Ends the parse; sax_parse then returns false and parseSettings takes `problem` from
        // here.
        return false;
    }

    Json document;
    SettingsProblem problem;

private:
    // One container that is still open. `node` points into `document`, and stays valid because
    // values are added only to the innermost open container: a parent's storage, which could move
    // its elements when it grows, does not change while a child is open.
    struct Level {
        Json* node;
        std::string path;
        std::set<std::string> keys;
        std::string key;  // the member whose value comes next
    };

    // Puts `value` where the document's next value goes; its place.
    Json* add(Json value) {
        // No open container means this value is the document itself, which may be a bare scalar;
        // readDocument refuses that later.
        if (levels_.empty()) {
            document = std::move(value);
            return &document;
        }
        Level& top = levels_.back();
        // In an object this creates the member, since key() has already refused a name seen
        // before; the file's order is kept.
        if (top.node->is_object()) return &((*top.node)[top.key] = std::move(value));
        top.node->push_back(std::move(value));
        return &top.node->back();
    }
    // In a list the index is the current size, so this is right only before the value is added:
    // with two elements stored, the next one is "ports[2]".
    std::string nextPath() const {
        if (levels_.empty()) return {};
        const Level& top = levels_.back();
        return top.node->is_object() ? member(top.path, top.key) : element(top.path, top.node->size());
    }
    bool open(Json container) {
        // Taken before add(), which would raise a parent list's size and make the index one too
        // high.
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
    // The limit counts the opening quote of a string too: a plain text of 50 letters is shown as
    // the quote, its first 39 letters and "...".
    if (text.size() > MaxShown) text = text.substr(0, MaxShown) + "...";
    return text;
}

[[noreturn]] void wrongType(const Json& value, const std::string& path, std::string_view expected) {
    refuse(named(path), "should be " + std::string(expected) + ", not " + shown(value));
}

// Returns the same reference it was given, so a check can stand inside an expression or a
// range-for without copying the value.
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
    // Accepts signed and unsigned integers, but not 5.0, which the parser stores as a float. An
    // integer too large for 64 bits also becomes a float and is refused here. 18446744073709551615
    // is held as unsigned and compared as such, so it is not mistaken for -1.
    if (!value.is_number_integer()) wrongType(value, path, "a whole number");
    // Numbers without a sign come as unsigned, and may not fit a signed one.
    const bool inRange = value.is_number_unsigned()
                             ? value.get<uint64_t>() >= static_cast<uint64_t>(std::max(least, 0)) &&
                                   value.get<uint64_t>() <= static_cast<uint64_t>(most)
                             : value.get<int64_t>() >= least && value.get<int64_t>() <= most;
    if (!inRange) refuse(path, shown(value) + " is not " + std::string(what));
    // The range check above has made sure that the value fits an int.
    return value.get<int>();
}

std::string fromTo(int least, int most) { return std::to_string(least) + " to " + std::to_string(most); }

// Port 20 passes here even when the file is meant for a 16-port switch; settingsOver refuses it
// once the switch is known.
int expectPort(const Json& value, const std::string& path) {
    return expectNumber(value, path, 1, MostPorts, "a port (" + fromTo(1, MostPorts) + ")");
}

// Hands each member of an object, in the file's order, to
// `read(key, value, path)`, which returns false for a key it does not know.
template <typename Read>
void readMembers(const Json& object, const std::string& path, Read read) {
    // Because the builder refuses repeated keys, `read` gets a key at most once per object, and
    // the readers need not handle a second value for the same setting.
    expectObject(object, path);
    for (const auto& item : object.items()) {
        const std::string at = member(path, item.key());
        // The readers return true for keys they know but do not use, so only a name missing from
        // their lists ends up here, for example a misspelt one.
        if (!read(item.key(), item.value(), at)) refuse(at, "unknown key");
    }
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
    // Six pairs and five colons make 6 * 2 + 5 = 17 characters. With the length settled first, the
    // indexes below stay inside the text; the last pair is at 15 and 16 and has no colon after it.
    bool wellFormed = text.size() == 17;
    for (size_t i = 0; wellFormed && i < mac.size(); ++i) {
        const int high = hexValue(text[3 * i]), low = hexValue(text[3 * i + 1]);
        wellFormed = high >= 0 && low >= 0 && (i + 1 == mac.size() || text[3 * i + 2] == ':');
        // "1F" gives 1 * 16 + 15 = 31. A bad digit stores a meaningless byte, but the loop then
        // ends and the address is refused below.
        mac[i] = static_cast<uint8_t>(high * 16 + low);
    }
    if (!wellFormed) refuse(path, shown(value) + " is not a MAC address (six hex pairs: 00:11:22:33:44:55)");
    return mac;
}

// The index of an earlier element equal to element `i`, for "the same
// ... as" refusals.
template <typename T>
std::optional<size_t> earlier(const std::vector<T>& list, size_t i) {
    // Searches only the elements before `i`, which must be a valid index. The readers call it
    // right after a push_back with size() - 1, so the list is not empty.
    const auto it = std::find(list.begin(), list.begin() + static_cast<long>(i), list[i]);
    if (it == list.begin() + static_cast<long>(i)) return std::nullopt;
    return static_cast<size_t>(it - list.begin());
}

// Only records what the file says; the comparison with the switch is otherModel's. An empty object
// is accepted and then checks nothing.
void readModel(const Json& value, const std::string& path, RequestedSettings& settings) {
    RequestedModel model;
    readMembers(value, path, [&](const std::string& key, const Json& v, const std::string& at) {
        if (key == keys::Code) {
            model.code = expectNumber(v, at, 0, 3, "0 to 3");
        } else if (key == keys::Chips) {
            model.chips = expectNumber(v, at, 1, 3, "1 to 3");
        } else if (key == keys::Ports) {
            model.ports = expectNumber(v, at, 8, MostPorts, "8, 16 or 24");
            // The range alone would let 12 through; 12 % 8 is 4, so it is refused.
            if (*model.ports % 8 != 0) refuse(at, shown(v) + " is not 8, 16 or 24");
        } else {
            return false;
        }
        return true;
    });
    settings.model = model;
}

// Either member can be missing, and then leaves its own setting alone. The aging "code" is
// accepted without being looked at.
void readAging(const Json& value, const std::string& path, RequestedSettings& settings) {
    readMembers(value, path, [&](const std::string& key, const Json& v, const std::string& at) {
        if (key == keys::Enabled)
            settings.agingEnabled = expectBool(v, at);
        else if (key == keys::Minutes)
            settings.agingMinutes =
                expectNumber(v, at, LeastAgingMinutes, MostAgingMinutes, fromTo(LeastAgingMinutes, MostAgingMinutes));
        else
            return key == keys::Code;
        return true;
    });
}

void readLoadBalancing(const Json& value, const std::string& path, RequestedSettings& settings) {
    if (!value.is_string()) wrongType(value, path, "\"mac\" or \"port\"");
    const std::string& mode = value.get_ref<const std::string&>();
    if (mode != keys::BalanceByMac && mode != keys::BalanceByPort)
        refuse(path, shown(value) + " is not \"mac\" or \"port\"");
    // After the check above, false can only mean "port".
    settings.balanceByMac = mode == keys::BalanceByMac;
}

void readTrunks(const Json& value, const std::string& path, RequestedSettings& settings) {
    std::vector<int> trunks;
    for (const Json& group : expectList(value, path)) {
        // The size before the push is the index of the element being read.
        const std::string at = element(path, trunks.size());
        trunks.push_back(
            expectNumber(group, at, 1, MostTrunkGroups, "a trunk group (" + fromTo(1, MostTrunkGroups) + ")"));
        if (auto first = earlier(trunks, trunks.size() - 1))
            refuse(at, "the same trunk group as " + element(path, *first));
    }
    // An empty list is stored as well, and is not the same as no list: it asks for no trunk groups
    // at all.
    settings.trunks = std::move(trunks);
}

// Unlike the other lists, this one does not replace anything as a whole: each element changes only
// the flags it gives for its port. The list starts empty, so its size serves as the index of the
// current element.
void readPorts(const Json& value, const std::string& path, RequestedSettings& settings) {
    std::vector<int> numbers;
    for (const Json& entry : expectList(value, path)) {
        const std::string at = element(path, settings.ports.size());
        RequestedPort port;
        port.at = settings.ports.size();
        readMembers(entry, at, [&](const std::string& key, const Json& v, const std::string& memberAt) {
            if (key == keys::Port) {
                port.port = expectPort(v, memberAt);
                // An element without a port is refused before the next is read, so each earlier
                // element has added exactly one number. An index in `numbers` is therefore also
                // the index in the file's list, wherever "port" stands among the members.
                numbers.push_back(port.port);
                if (auto first = earlier(numbers, numbers.size() - 1))
                    refuse(memberAt, "the same port as " + element(path, *first));
            } else if (key == keys::FlowControl) {
                port.flowControl = expectBool(v, memberAt);
            } else if (key == keys::Security) {
                port.security = expectBool(v, memberAt);
            } else if (key == keys::FullDuplex) {
                port.fullDuplex = expectBool(v, memberAt);
            } else {
                return key == keys::TrunkMember || key == keys::ForwardsTo;
            }
            return true;
        });
        // expectPort gives at least 1, so 0 still means that the member was not there. This has to
        // wait until all members are read, because they can come in any order.
        if (port.port == 0) refuse(at, "has no \"port\"");
        settings.ports.push_back(port);
    }
}

void readStaticMacEntries(const Json& entries, const std::string& path, RequestedSettings& settings) {
    expectList(entries, path);
    // Checked before any entry is read, so an overlong list is reported as such and not by a
    // problem in one of its entries.
    if (entries.size() > static_cast<size_t>(layout::StaticMacEntries))
        refuse(path, std::to_string(entries.size()) + " entries, more than the " +
                         std::to_string(layout::StaticMacEntries) + " a switch holds");
    std::vector<RequestedStaticMac> macs;
    std::vector<std::array<uint8_t, 6>> addresses;
    for (const Json& entry : entries) {
        const std::string at = element(path, macs.size());
        RequestedStaticMac mac;
        // Any six bytes can be given as an address, so no value of `mac` could stand for a missing
        // one, as 0 does for the port.
        bool hasMac = false;
        readMembers(entry, at, [&](const std::string& key, const Json& v, const std::string& memberAt) {
            if (key == keys::Port) {
                mac.port = expectPort(v, memberAt);
            } else if (key == keys::Mac) {
                mac.mac = expectMac(v, memberAt);
                hasMac = true;
                // Runs parallel to the entries, as an entry without an address is refused before
                // the next begins; the index found by earlier() thus names the entry.
                addresses.push_back(mac.mac);
                if (auto first = earlier(addresses, addresses.size() - 1))
                    refuse(memberAt, "the same address as " + element(path, *first));
            } else {
                return key == keys::Destination;
            }
            return true;
        });
        if (mac.port == 0) refuse(at, "has no \"port\"");
        if (!hasMac) refuse(at, "has no \"mac\"");
        macs.push_back(mac);
    }
    settings.staticMacs = std::move(macs);
}

void readStaticMacs(const Json& value, const std::string& path, RequestedSettings& settings) {
    readMembers(value, path, [&](const std::string& key, const Json& v, const std::string& at) {
        // Only "entries" has an effect. Without it the static addresses stay as the switch holds
        // them, even if the object is there.
        if (key == keys::Entries) readStaticMacEntries(v, at, settings);
        return key == keys::Entries || key == keys::EndMarker || key == keys::Valid;
    });
}

void readVlans(const Json& value, const std::string& path, RequestedSettings& settings) {
    expectList(value, path);
    if (value.size() > static_cast<size_t>(MostVlans))
        refuse(path,
               std::to_string(value.size()) + " VLANs, more than the " + std::to_string(MostVlans) + " a switch holds");
    std::vector<PortMask> vlans;
    for (const Json& vlan : value) {
        const std::string at = element(path, vlans.size());
        std::vector<int> ports;
        // Repeats are looked for within one VLAN only; the same port can appear in several VLANs.
        for (const Json& port : expectList(vlan, at)) {
            const std::string portAt = element(at, ports.size());
            ports.push_back(expectPort(port, portAt));
            if (auto first = earlier(ports, ports.size() - 1))
                refuse(portAt, "the same port as " + element(at, *first));
        }
        // Port n is bit n - 1: [1, 2] gives binary 11, or 3, and [3, 4, 5] gives binary 11100, or
        // 28. An empty inner list gives 0 and keeps its place in the list.
        PortMask mask = 0;
        for (int port : ports) mask |= PortMask{1} << (port - 1);
        vlans.push_back(mask);
    }
    settings.vlans = std::move(vlans);
}

// The members in the file's order, so that the first problem in the file is
// the one named. What --show writes as null when chip 0 has no EEPROM asks,
// like a member left out, for nothing.
RequestedSettings readDocument(const Json& document) {
    RequestedSettings settings;
    readMembers(document, "", [&](const std::string& key, const Json& v, const std::string& at) {
        const bool nullable = key == keys::Aging || key == keys::LoadBalancing || key == keys::StaticMacs;
        // Null is passed over only for these three. A "trunks" of null goes on to its reader and
        // is refused: "should be a list, not null".
        if (nullable && v.is_null()) return true;
        if (key == keys::Model) {
            readModel(v, at, settings);
        } else if (key == keys::Aging) {
            readAging(v, at, settings);
        } else if (key == keys::LoadBalancing) {
            readLoadBalancing(v, at, settings);
        } else if (key == keys::Trunks) {
            readTrunks(v, at, settings);
        } else if (key == keys::Ports) {
            readPorts(v, at, settings);
        } else if (key == keys::StaticMacs) {
            readStaticMacs(v, at, settings);
        } else if (key == keys::Vlans) {
            readVlans(v, at, settings);
        } else {
            // Known members that are skipped without a look at their type; other names come back
            // false and are refused by readMembers.
            return key == keys::FullDuplexSetting || key == keys::Chips || key == keys::HardwareVersion ||
                   key == keys::VlanStore;
        }
        return true;
    });
    return settings;
}

}  // namespace

// `problem` is written only on failure. The text need only live as long as the call, since the
// result holds no views into it.
std::optional<RequestedSettings> parseSettings(std::string_view text, SettingsProblem& problem) {
    DocumentBuilder builder(text);
    // The parse is strict: anything but white space after the document is an error too.
    if (!Json::sax_parse(text, &builder)) {
        problem = std::move(builder.problem);
        return std::nullopt;
    }
    try {
        // A document that is not an object is refused here with the place "top level".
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
    // Key names and quoted values from the file can be part of both place and problem, so all the
    // pieces go through printable. For "trunks": [1, 1] the line ends in "trunks[1]: the same
    // trunk group as trunks[0]".
    if (!settings) failure = printable(path) + ": " + printable(problem.where) + ": " + printable(problem.problem);
    return settings;
}

namespace {

std::string modelWords(uint8_t modelCode, int ports) {
    return "a " + std::to_string(ports) + "-port switch (model code " + std::to_string(modelCode) + ")";
}

// The problem of a file made for another switch than `current`.
std::optional<SettingsProblem> otherModel(const RequestedModel& model, const SwitchSettings& current,
                                          uint8_t modelCode) {
    const std::string is = "; the switch is " + modelWords(modelCode, current.ports);
    const std::string where = std::string(keys::Model) + ".";
    // Code, chips and ports are compared in this order and the first difference is reported; a
    // member the file leaves out is not compared.
    if (model.code && *model.code != modelCode)
        return SettingsProblem{where + keys::Code, "the file is for model code " + std::to_string(*model.code) + is};
    if (model.chips && *model.chips != current.chips())
        return SettingsProblem{where + keys::Chips, "the file is for " + std::to_string(*model.chips) + " chips" + is};
    if (model.ports && *model.ports != current.ports)
        return SettingsProblem{where + keys::Ports, "the file is for " + std::to_string(*model.ports) + " ports" + is};
    return std::nullopt;
}

}  // namespace

std::optional<SwitchSettings> settingsOver(const SwitchSettings& current, uint8_t modelCode,
                                           const RequestedSettings& requested, SettingsProblem& problem) {
    // Returns nullopt itself, so that a check can set the problem and leave the function in one
    // statement.
    auto refused = [&](std::string where, std::string what) {
        problem = {std::move(where), std::move(what)};
        return std::nullopt;
    };
    // Comes before the limits, so that a file for a larger model is reported as such and not by
    // the first port this switch lacks.
    if (requested.model)
        if (auto other = otherModel(*requested.model, current, modelCode)) {
            problem = *other;
            return std::nullopt;
        }
    const std::string notAPort = " is not a port of this switch (1 to " + std::to_string(current.ports) + ")";
    auto portAt = [&](int port) { return port >= 1 && port <= current.ports; };

    // Starting from a copy keeps whatever the file does not mention.
    SwitchSettings wanted = current;
    if (requested.agingEnabled) wanted.agingEnabled = *requested.agingEnabled;
    if (requested.agingMinutes) wanted.agingMinutes = *requested.agingMinutes;
    if (requested.balanceByMac) wanted.balanceByMac = *requested.balanceByMac;
    if (requested.trunks) {
        // All groups are switched off first, so those not in the list end up off.
        wanted.trunks = {};
        for (size_t i = 0; i < requested.trunks->size(); ++i) {
            const int group = (*requested.trunks)[i];
            // Only the upper limit is checked; the lower one, 1, was checked when the file was
            // read, and the index group - 1 below depends on it.
            if (group > current.trunkGroups())
                return refused(element(keys::Trunks, i), std::to_string(group) +
                                                             " is not a trunk group of this switch (1 to " +
                                                             std::to_string(current.trunkGroups()) + ")");
            wanted.trunks[static_cast<size_t>(group - 1)] = true;
        }
    }
    for (const RequestedPort& port : requested.ports) {
        if (!portAt(port.port))
            return refused(member(element(keys::Ports, port.at), keys::Port), std::to_string(port.port) + notAPort);
        // Ports count from 1 and the settings from 0; the check above keeps the index in range.
        SwitchSettings::Port& set = wanted.portSettings[static_cast<size_t>(port.port - 1)];
        if (port.flowControl) set.flowControl = *port.flowControl;
        if (port.security) set.security = *port.security;
        if (port.fullDuplex) set.fullDuplex = *port.fullDuplex;
    }
    if (requested.staticMacs) {
        // A given list, even an empty one, drops the addresses the switch holds now.
        wanted.staticMacs.clear();
        for (size_t i = 0; i < requested.staticMacs->size(); ++i) {
            const RequestedStaticMac& mac = (*requested.staticMacs)[i];
            if (!portAt(mac.port))
                return refused(member(element(member(keys::StaticMacs, keys::Entries), i), keys::Port),
                               std::to_string(mac.port) + notAPort);
            wanted.staticMacs.push_back({mac.port, mac.mac});
        }
    }
    if (requested.vlans) {
        if (requested.vlans->size() > static_cast<size_t>(current.maxVlans()))
            return refused(keys::Vlans, std::to_string(requested.vlans->size()) + " VLANs, more than the " +
                                            std::to_string(current.maxVlans()) + " this switch holds");
        const PortMask present = portsOfChips(current.chips());
        // `beyond` keeps the ports asked for that the chips do not have. Subtracting 1 and masking
        // clears its lowest bit, so something is left only with two or more ports: 1100 & 1011 is
        // 1000 and the text says "ports ... are", while 1000 & 0111 is 0 and it says "port ...
        // is".
        for (size_t v = 0; v < requested.vlans->size(); ++v)
            if (const PortMask beyond = (*requested.vlans)[v] & ~present)
                return refused(element(keys::Vlans, v), ((beyond & (beyond - 1)) ? "ports " + portList(beyond) + " are"
                                                                                 : "port " + portList(beyond) + " is") +
                                                            " not on this switch (1 to " +
                                                            std::to_string(current.ports) + ")");
        // An empty list takes this branch too and leaves no VLANs.
        wanted.vlans = *requested.vlans;
    } else if (stepsBetween(current, wanted).trunks) {
        // Depends on wanted.trunks being final, so the VLANs have to come after the trunks. The
        // comparison is with the result and not with the mere presence of a "trunks" list: a file
        // that repeats the current trunk groups is no trunk change and keeps the VLANs.
        wanted.vlans.clear();
    }
    return wanted;
}

}  // namespace morvale
