/*
 * Turns a SwitchBackup into the text of a backup file and reads such text back. formatBackup
 * writes the lines in a fixed order and closes with a checksum of those above; parseBackup runs a
 * BackupParser whose steps expect the same lines in the same order, so a change to a line on one
 * side needs its match on the other. The steps draw their lines from one Lines reader, which also
 * keeps the running checksum. What an early step finds, such as the chip count, sets how much the
 * later ones read, and the first failure stops the parse with its line number and reason.
 */
#include "app/BackupFile.h"

#include <array>

#include "access/SwitchProbe.h"
#include "platform/Printable.h"

namespace morvale {

namespace {

// Indexed by a nibble when writing. checksum() also takes it as the set of digits it accepts, so
// capitals added here would be let through there.
constexpr char Hex[] = "0123456789abcdef";
constexpr int Rows = 16;
constexpr int RowBytes = 16;
// One column for each bit of an entry. vlans() shifts a PortMask by up to 31, so that type needs
// at least this many bits.
constexpr int PortColumns = 32;
// The row that holds the version byte.
constexpr int VersionRow = layout::Version.offset / RowBytes;

// Entry n is what eight steps, low bit first, make of the byte n; computed at compile time. For n
// = 128 seven plain shifts leave 1, and the eighth step turns that into 0xEDB88320.
constexpr std::array<uint32_t, 256> crcTable() {
    std::array<uint32_t, 256> table{};
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}
constexpr std::array<uint32_t, 256> CrcTable = crcTable();

// A CRC-32 taken over pieces in turn.
class Crc32 {
public:
    // The low byte of the state, mixed with the next character, picks the table entry. Where one
    // piece ends and the next begins makes no difference: "ab" gives the same state as "a" and
    // then "b".
    void add(std::string_view bytes) {
        for (char c : bytes) state_ = CrcTable[(state_ ^ static_cast<uint8_t>(c)) & 0xFF] ^ (state_ >> 8);
    }
    // The inversion is applied to the result and not to the state, so the value can be read midway
    // and more bytes added after. With no bytes added it is 0.
    uint32_t value() const { return ~state_; }

private:
    // Starts with all bits set: from a zero state, leading zero bytes would leave no trace in the
    // result.
    uint32_t state_ = ~uint32_t{0};
};

// Highest nibble first and leading zeros kept, so the result has eight digits, the length
// checksum() asks for: 0x1f becomes "0000001f".
std::string hexWord(uint32_t word) {
    std::string out;
    for (int shift = 28; shift >= 0; shift -= 4) out += Hex[(word >> shift) & 15];
    return out;
}

// The offset of the row's first byte, for rows 0 to 15: row 5 gives "50". The braces matter: with
// parentheses the string would be a run of '0' characters as long as the digit's character code.
std::string rowLabel(int row) { return {Hex[row], '0'}; }

// These words are part of the format; vlans() compares against the same two.
std::string vlanPlaceWord(layout::VlanStorePlace place) {
    return place == layout::VlanStorePlace::VlanEeprom ? "eeprom" : "file";
}

// A piece of the file quoted for a message: one line of printable
// characters, cut to 40, the quote written as \x27.
std::string quoted(std::string_view text) {
    // Counts characters as they stand in the file, before escaping, so the quoted text can come
    // out longer. A text of 41 characters shows 40 and then the dots.
    constexpr size_t MaxShown = 40;
    std::string out = "'";
    for (const char c : printable(text.substr(0, MaxShown)))
        out += c == '\'' ? std::string("\\x27") : std::string(1, c);
    return out + (text.size() > MaxShown ? "...'" : "'");
}

// -1 for anything else, capitals included, so a byte has one accepted spelling.
int lowercaseHexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Two lowercase hex digits.
std::optional<uint8_t> parseHexByte(std::string_view word) {
    // The length is tested first, so both digits exist when they are read. "5d" gives 5 * 16 + 13
    // = 93; "5D", "5" and "05d" are refused.
    if (word.size() != 2 || lowercaseHexDigit(word[0]) < 0 || lowercaseHexDigit(word[1]) < 0) return std::nullopt;
    return static_cast<uint8_t>(lowercaseHexDigit(word[0]) * 16 + lowercaseHexDigit(word[1]));
}

// A decimal number as the writer writes it: no sign, no leading zero.
std::optional<unsigned> parseCount(std::string_view word, unsigned most) {
    // Three digits at most keep the sum below 1000, so it cannot overflow however long the word
    // is; a `most` above 999 could not be reached. "0" passes, "00" and "07" do not.
    if (word.empty() || word.size() > 3 || (word.size() > 1 && word[0] == '0')) return std::nullopt;
    unsigned value = 0;
    for (char c : word) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value > most) return std::nullopt;
    return value;
}

// The lines of the text one at a time: an LF ends a line, and a CR just
// before it (or at the very end of the text) is no part of the line. Keeps
// the CRC-32 of the lines before the current one, each with an LF.
class Lines {
public:
    // The reader and the lines it hands out are views into this text, which must outlive them.
    explicit Lines(std::string_view text) : rest_(text) {}

    bool next(std::string_view& line) {
        // A line enters the checksum when the one after it is asked for, so while the checksum
        // line is current, crcBefore() covers just the lines above it. The LF is added whatever
        // the text had, which gives a CR LF copy the same checksum. After a false return a further
        // call would count the last line again.
        if (number_ > 0) {
            crc_.add(current_);
            crc_.add("\n");
        }
        if (rest_.empty()) return false;
        const size_t end = rest_.find('\n');
        current_ = rest_.substr(0, end);
        // Without an LF the rest is the last line, and the next call finds nothing left. A text
        // that ends in an LF yields no extra empty line.
        rest_ = end == std::string_view::npos ? std::string_view{} : rest_.substr(end + 1);
        if (!current_.empty() && current_.back() == '\r') current_.remove_suffix(1);
        ++number_;
        line = current_;
        return true;
    }
    // Counts from 1; it stays at the last line once the text has run out.
    size_t number() const { return number_; }
    uint32_t crcBefore() const { return crc_.value(); }

private:
    std::string_view rest_;
    std::string_view current_;
    size_t number_ = 0;
    Crc32 crc_;
};

// Good for one parse, since reading uses up the lines.
class BackupParser {
public:
    explicit BackupParser(std::string_view text) : lines_(text) {}

    std::optional<SwitchBackup> parse(BackupProblem& problem) {
        SwitchBackup backup;
        // The order is that of the file, and && stops at the first step that fails, so problem_
        // keeps that step's reason. On success the caller's `problem` is left as it was.
        const bool whole =
            header() && model(backup) && versions(backup) && buses(backup) && vlans(backup) && checksum() && end();
        if (!whole) {
            problem = problem_;
            return std::nullopt;
        }
        return backup;
    }

private:
    bool fail(std::string problem, size_t line = 0) {
        problem_ = {line ? line : lines_.number(), std::move(problem)};
        return false;
    }
    bool failAtEnd(const std::string& missing) { return fail(missing + " (end of file)", lines_.number() + 1); }

    // The next line split into words, one space between each; at the end of
    // the text, the problem that `missing` names.
    bool words(const std::string& missing) {
        std::string_view line;
        if (!lines_.next(line)) return failAtEnd(missing);
        line_ = line;
        words_.clear();
        // Refused here, so after a true return words_ has at least one word and words_[0] can be
        // read unchecked.
        if (line.empty()) return fail(missing + ": found an empty line");
        for (size_t start = 0;;) {
            const size_t space = line.find(' ', start);
            // Two spaces in a row, or one at either end, produce an empty word, which the check
            // below refuses. For "a " the second turn starts at the end of the line and takes "".
            words_.push_back(
                line.substr(start, space == std::string_view::npos ? std::string_view::npos : space - start));
            if (words_.back().empty())
                return fail("unexpected space in " + quoted(line) + ": one between words, none at the ends");
            if (space == std::string_view::npos) return true;
            start = space + 1;
        }
    }

    // A line "KEY VALUE..." with `values` values.
    bool keyed(std::string_view key, size_t values) {
        // After true, words_[1] to words_[values] exist; the steps index them without a further
        // check.
        const std::string name(key);
        if (!words("missing '" + name + "' line")) return false;
        if (words_[0] != key) return fail("expected '" + name + "', found " + quoted(line_));
        if (words_.size() - 1 != values)
            return fail(name + ": expected " + std::to_string(values) + (values == 1 ? " value" : " values") +
                        ", found " + std::to_string(words_.size() - 1));
        return true;
    }

    bool header() {
        const std::string expected = std::string(BackupFormatName) + " " + std::to_string(BackupFormatVersion);
        if (!words("not a morvale backup: no '" + expected + "' line")) return false;
        if (words_.size() == 2 && words_[0] == BackupFormatName && words_[1] == std::to_string(BackupFormatVersion))
            return true;
        // The number is parsed just to tell another version from something else: "morvale-backup
        // 2" is reported as a version, "morvale-backup 02" as no backup.
        if (words_.size() == 2 && words_[0] == BackupFormatName && parseCount(words_[1], 999))
            return fail("backup format version " + std::string(words_[1]) + "; this program reads version " +
                        std::to_string(BackupFormatVersion));
        return fail("not a morvale backup: the first line is " + quoted(line_) + ", not '" + expected + "'");
    }

    bool model(SwitchBackup& backup) {
        if (!keyed("model-code", 1)) return false;
        const std::optional<unsigned> code = parseCount(words_[1], 3);
        if (!code) return fail("bad model code " + quoted(words_[1]) + " (0 to 3)");
        backup.modelCode = static_cast<uint8_t>(*code);
        // An index, not a count: three chips give 2. The version and bus loops run up to and
        // including it.
        backup.lastChip = static_cast<uint8_t>(layout::chipsOfModel(backup.modelCode) - 1);
        const std::string chips = std::to_string(backup.lastChip + 1);
        if (!keyed("chips", 1)) return false;
        // The count adds nothing to the model code and serves as a cross-check. It is compared as
        // text, so "03" fails where "3" is expected.
        if (words_[1] != chips)
            return fail("chips " + quoted(words_[1]) + " does not fit model code " + std::to_string(*code) +
                        ", which has " + chips + (backup.lastChip == 0 ? " chip" : " chips"));
        return true;
    }

    bool versions(SwitchBackup& backup) {
        if (!keyed("versions", backup.lastChip + 1u)) return false;
        // Kept for busRow, which names this line when a bank disagrees with it.
        versionsLine_ = lines_.number();
        for (size_t c = 0; c < versions_.size() && c <= backup.lastChip; ++c) {
            const std::optional<uint8_t> version = parseHexByte(words_[c + 1]);
            if (!version)
                return fail("bad version " + quoted(words_[c + 1]) + " of chip " + std::to_string(c) +
                            " (two lowercase hex digits)");
            versions_[c] = *version;
        }
        return true;
    }

    bool buses(SwitchBackup& backup) {
        // One block for each chip, in chip order, its heading compared as a whole line.
        for (int chip = 0; chip <= backup.lastChip; ++chip) {
            const std::string bus = "bus " + std::to_string(chip);
            if (!words("missing '" + bus + "' line")) return false;
            if (line_ != bus) return fail("expected '" + bus + "', found " + quoted(line_));
            for (int row = 0; row < Rows; ++row)
                if (!busRow(backup.banks[static_cast<size_t>(chip)], chip, row)) return false;
        }
        return true;
    }

    bool busRow(Bank& bank, int chip, int row) {
        const std::string which = "row " + rowLabel(row) + " of bus " + std::to_string(chip);
        if (!words("missing " + which)) return false;
        const std::string_view label = words_[0];
        if (label != rowLabel(row) + ":") {
            // A label shaped like "20:" is taken for a row out of place; anything else, such as
            // the next "bus 1" line, means that this row is missing.
            const bool aRow = label.size() == 3 && label[2] == ':';
            return fail(aRow ? "expected " + which + ", found " + quoted(label)
                             : "missing " + which + ", found " + quoted(line_));
        }
        if (words_.size() - 1 != RowBytes)
            return fail(which + " has " + std::to_string(words_.size() - 1) + " bytes, expected " +
                        std::to_string(RowBytes));
        for (int k = 0; k < RowBytes; ++k) {
            const std::optional<uint8_t> byte = parseHexByte(words_[static_cast<size_t>(k) + 1]);
            if (!byte)
                return fail("bad byte " + quoted(words_[static_cast<size_t>(k) + 1]) + " in " + which +
                            " (two lowercase hex digits)");
            // Row 5, column 13 lands at 5 * 16 + 13 = 93, which is 5d in hex.
            bank[static_cast<size_t>(row * RowBytes + k)] = *byte;
        }
        // The bank starts as zeros and fills row by row, so the comparison waits for the row that
        // holds this byte; on an earlier row it would see the initial zero.
        const uint8_t version = bank[layout::Version.offset];
        if (row == VersionRow && version != versions_[static_cast<size_t>(chip)])
            return fail("byte 5d of bus " + std::to_string(chip) + " is " + hexByte(version) + ", but line " +
                        std::to_string(versionsLine_) + " gives chip " + std::to_string(chip) + "'s version as " +
                        hexByte(versions_[static_cast<size_t>(chip)]));
        return true;
    }

    bool vlans(SwitchBackup& backup) {
        if (!keyed("vlan-store", 1)) return false;
        if (words_[1] == "eeprom")
            backup.vlanPlace = layout::VlanStorePlace::VlanEeprom;
        else if (words_[1] == "file")
            backup.vlanPlace = layout::VlanStorePlace::VlanFile;
        else
            return fail("bad VLAN store " + quoted(words_[1]) + " (eeprom or file)");

        // The limit depends on the place, so the vlan-store line has to be read before the count.
        const unsigned most =
            backup.vlanPlace == layout::VlanStorePlace::VlanEeprom ? layout::VlanEepromEntries : MostVlanEntries;
        if (!keyed("vlans", 1)) return false;
        const std::optional<unsigned> count = parseCount(words_[1], most);
        if (!count)
            return fail("bad VLAN count " + quoted(words_[1]) + " (0 to " + std::to_string(most) + " for the VLAN " +
                        (backup.vlanPlace == layout::VlanStorePlace::VlanEeprom ? "EEPROM)" : "file)"));
        // The numbers must run from 1 without a gap; a count of 0 reads no vlan lines.
        for (unsigned v = 1; v <= *count; ++v) {
            const std::string number = std::to_string(v);
            if (!words("missing vlan " + number + " of " + std::to_string(*count))) return false;
            if (words_.size() != 3 || words_[0] != "vlan" || words_[1] != number + ":")
                return fail("expected 'vlan " + number + ":' and its ports, found " + quoted(line_));
            const std::string_view ports = words_[2];
            if (ports.size() != PortColumns)
                return fail("vlan " + number + " has " + std::to_string(ports.size()) + " port characters, expected " +
                            std::to_string(PortColumns));
            PortMask entry = 0;
            for (size_t i = 0; i < ports.size(); ++i) {
                if (ports[i] != '0' && ports[i] != '1')
                    return fail("bad character " + quoted(ports.substr(i, 1)) + " in vlan " + number +
                                " (0 or 1 for each port)");
                // The leftmost character is the lowest bit: "001111" followed by zeros sets bits 2
                // to 5, which is 0x3c.
                if (ports[i] == '1') entry |= PortMask{1} << i;
            }
            // An entry without ports is stored too, because its position is what gives a VLAN its
            // number.
            backup.vlans.push_back(entry);
        }
        return true;
    }

    bool checksum() {
        if (!words("missing checksum line")) return false;
        // Taken after words() has moved on to the checksum line, which brings in the last line
        // above it. Damage that breaks a line's form has been reported at that line by now; what
        // shows here is damage that still reads well.
        const uint32_t contents = lines_.crcBefore();
        const bool shaped = words_.size() == 3 && words_[0] == "checksum" && words_[1] == "crc32" &&
                            words_[2].size() == 8 && words_[2].find_first_not_of(Hex) == std::string_view::npos;
        if (!shaped) return fail("expected 'checksum crc32' and 8 lowercase hex digits, found " + quoted(line_));
        if (words_[2] != hexWord(contents))
            return fail("checksum crc32 " + std::string(words_[2]) + " does not match the contents above it (crc32 " +
                        hexWord(contents) + "): the file was changed or damaged");
        return true;
    }

    // Even an empty line counts as text here; the LF that ends the checksum line does not start
    // one.
    bool end() {
        std::string_view line;
        if (lines_.next(line)) return fail("text after the checksum line");
        return true;
    }

    Lines lines_;
    std::string_view line_;
    // Views into the text, replaced by each call of words(); a step takes what it needs before it
    // reads on.
    std::vector<std::string_view> words_;
    // One for each chip, held from the versions line until the banks are read.
    std::array<uint8_t, 4> versions_{};
    size_t versionsLine_ = 0;
    BackupProblem problem_;
};

}  // namespace

// High nibble first, and two digits even for small values, as parseHexByte requires: 5 becomes
// "05".
std::string hexByte(uint8_t byte) { return {Hex[byte >> 4], Hex[byte & 15]}; }

// For the usual test text "123456789" the result is 0xcbf43926.
uint32_t crc32(std::string_view bytes) {
    Crc32 crc;
    crc.add(bytes);
    return crc.value();
}

std::string formatBackup(const SwitchBackup& backup) {
    std::string out;
    auto line = [&out](const std::string& text) { out += text + "\n"; };
    line(std::string(BackupFormatName) + " " + std::to_string(BackupFormatVersion));
    line("model-code " + std::to_string(backup.modelCode));
    line("chips " + std::to_string(backup.lastChip + 1));
    std::string versions = "versions";
    // Repeats a byte that the bank rows hold as well; busRow refuses a file in which the two
    // differ.
    for (size_t chip = 0; chip <= backup.lastChip; ++chip)
        versions.append(" ").append(hexByte(backup.banks[chip][layout::Version.offset]));
    line(versions);
    for (size_t chip = 0; chip <= backup.lastChip; ++chip) {
        line("bus " + std::to_string(chip));
        for (int row = 0; row < Rows; ++row) {
            std::string text = rowLabel(row) + ":";
            for (int k = 0; k < RowBytes; ++k)
                text.append(" ").append(hexByte(backup.banks[chip][static_cast<size_t>(row * RowBytes + k)]));
            line(text);
        }
    }
    line("vlan-store " + vlanPlaceWord(backup.vlanPlace));
    line("vlans " + std::to_string(backup.vlans.size()));
    for (size_t v = 0; v < backup.vlans.size(); ++v)
        line("vlan " + std::to_string(v + 1) + ": " + vlanPorts(backup.vlans[v]));
    // The argument is worked out before `line` appends anything, so the checksum covers what `out`
    // holds up to here, LFs included, and not its own line.
    line("checksum crc32 " + hexWord(crc32(out)));
    return out;
}

// The result holds bytes and masks of its own, no views, so the text may go once this returns.
// `problem` is written only when the text is refused.
std::optional<SwitchBackup> parseBackup(std::string_view text, BackupProblem& problem) {
    return BackupParser(text).parse(problem);
}

// Lowest bit first, the order vlans() reads back: 0x3 gives "11" and thirty zeros.
std::string vlanPorts(PortMask entry) {
    std::string ports;
    for (int i = 0; i < PortColumns; ++i) ports += ((entry >> i) & 1) ? '1' : '0';
    return ports;
}

std::vector<PortMask> storedVlans(const layout::VlanStoreEntries& entries) {
    // Walks back from the end and stops at the first entry with a port, so gaps in the middle
    // stay: 3, 0, 5, 0, 0 keeps 3, 0, 5. A store of empty entries gives an empty vector.
    size_t count = entries.size();
    while (count > 0 && entries[count - 1] == 0) --count;
    return {entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(count)};
}

}  // namespace morvale
