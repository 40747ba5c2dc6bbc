#include "access/VlanFile.h"

#include <algorithm>
#include <cstddef>

namespace morvale {

namespace {

constexpr int PieceLength = 255;                     // characters of a line taken at a time
constexpr int LongestLine = VlanFileLineDigits + 1;  // the digits and the line end

// Splits VLAN file text into lines and turns the lines into entries, fed a
// byte at a time; it stops taking bytes once 32 entries are stored.
class VlanFileParser {
public:
    explicit VlanFileParser(layout::VlanStoreEntries& entries) : entries_(entries) {}

    bool full() const { return count_ >= VlanFileEntries; }
    int count() const { return count_; }

    void feed(uint8_t byte) {
        if (full()) return;
        if (pendingCr_) {
            pendingCr_ = false;
            if (byte == '\n') {
                endPiece(true);  // CR LF: one line end
                return;
            }
            addChar('\r');  // a lone CR is an ordinary character
            if (full()) return;
        }
        if (byte == '\r') {
            pendingCr_ = true;
        } else if (byte == '\n') {
            endPiece(true);
        } else {
            addChar(byte);
        }
    }

    // End of the text: a CR at the very end and a last line without its end
    // still count.
    void finish() {
        if (full()) return;
        if (pendingCr_) {
            pendingCr_ = false;
            addChar('\r');
        }
        if (length_ > 0) endPiece(false);
    }

private:
    void addChar(uint8_t c) {
        piece_[static_cast<size_t>(length_++)] = c;
        if (length_ == PieceLength) endPiece(false);
    }

    void endPiece(bool terminated) {
        const int length = length_ + (terminated ? 1 : 0);
        const bool comment = length_ >= 2 && piece_[0] == '/' && piece_[1] == '/';
        if (!full() && !comment && length <= LongestLine) {
            PortMask entry = 0;
            for (int i = 0; i < std::min(length_, VlanFileLineDigits); ++i)
                if (piece_[static_cast<size_t>(i)] == '1') entry |= PortMask{1} << i;
            entries_[static_cast<size_t>(count_++)] = entry;  // an empty line gives 0 and still takes its place
        }
        length_ = 0;
    }

    layout::VlanStoreEntries& entries_;
    std::array<uint8_t, PieceLength> piece_{};
    int length_ = 0;
    int count_ = 0;
    bool pendingCr_ = false;
};

}  // namespace

int parseVlanFile(std::string_view text, layout::VlanStoreEntries& entries) {
    VlanFileParser parser(entries);
    for (char c : text) {
        if (parser.full()) break;
        parser.feed(static_cast<uint8_t>(c));
    }
    parser.finish();
    return parser.count();
}

std::string vlanFileText(std::span<const PortMask> entries) {
    const std::size_t count = std::min<std::size_t>(entries.size(), VlanFileEntries);
    std::string text;
    text.reserve(count * (VlanFileLineDigits + 2));
    for (std::size_t v = 0; v < count; ++v) {
        for (int i = 0; i < VlanFileLineDigits; ++i) text += ((entries[v] >> i) & 1u) != 0 ? '1' : '0';
        text += "\r\n";
    }
    return text;
}

}  // namespace morvale
