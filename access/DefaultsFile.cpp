#include "access/DefaultsFile.h"

#include <algorithm>
#include <string_view>

#include "platform/Files.h"
#include "platform/NumberText.h"

namespace morvale {

namespace {

// Longest piece taken as one line; a longer line is read as several.
constexpr size_t LinePiece = 255;

// The next piece of `text` from `pos`: up to LinePiece characters, through
// the next line feed if it comes first. False at the end of the text.
bool nextPiece(std::string_view text, size_t& pos, std::string_view& piece) {
    if (pos >= text.size()) return false;
    const size_t room = std::min(LinePiece, text.size() - pos);
    const size_t feed = text.substr(pos, room).find('\n');
    const size_t length = feed == std::string_view::npos ? room : feed + 1;
    piece = text.substr(pos, length);
    pos += length;
    return true;
}

// A token as a binary number, only its low 8 bits: blanks and tabs skipped,
// an optional sign, then 0s and 1s up to the first other character. The
// value is kept modulo 256 as it is read, so any length of digits is safe.
uint8_t tokenValue(std::string_view token) {
    const NumberStart start = numberStart(token);
    unsigned value = 0;
    for (size_t i = start.digits; i < token.size() && (token[i] == '0' || token[i] == '1'); ++i)
        value = ((value << 1) | static_cast<unsigned>(token[i] - '0')) & 0xFFu;
    if (start.negative) value = (0x100u - value) & 0xFFu;
    return static_cast<uint8_t>(value);
}

// Pairs nibbles into bytes across the whole file and stores them bank by bank.
class NibbleSink {
public:
    explicit NibbleSink(Image& image) : image_(image) {}

    void add(uint8_t nibble) {
        if (counter_++ % 2 == 1) {
            high_ = static_cast<uint8_t>(nibble << 4);
            return;
        }
        const uint64_t index = bytes_++;
        if (index < sizeof(Image)) image_[index / 256][index % 256] = static_cast<uint8_t>(high_ | nibble);
    }
    uint64_t bytes() const { return bytes_; }

private:
    Image& image_;
    uint64_t counter_ = 1;  // odd counts are high nibbles
    uint8_t high_ = 0;
    uint64_t bytes_ = 0;  // complete pairs, those past the image included
};

void processLine(std::string_view line, NibbleSink& sink) {
    if (line.starts_with("//")) return;
    if (line.find('_') == std::string_view::npos) return;
    size_t pos = 0;
    while (pos < line.size()) {
        const size_t start = line.find_first_not_of('_', pos);
        if (start == std::string_view::npos) break;
        size_t end = line.find('_', start);
        if (end == std::string_view::npos) end = line.size();
        const uint8_t value = tokenValue(line.substr(start, end - start));
        if (value > 15) return;  // a large value ends the line
        sink.add(value);
        pos = end;
    }
}

}  // namespace

uint8_t loadDefaultsFile(Image& defaultImage, const char* path) {
    // A file that cannot be read as defaults (missing, a FIFO, a device, a
    // directory, too large) is passed over like a missing one.
    FileRead file;
    if (path != nullptr) file = readRegularFile(path);
    if (file.status != FileRead::Read) file = readRegularFile(DefaultsFileName);
    if (file.status != FileRead::Read) return 0;

    NibbleSink sink(defaultImage);
    size_t pos = 0;
    std::string_view piece;
    while (nextPiece(file.text, pos, piece)) processLine(piece, sink);
    return sink.bytes() % 256 == 0 ? 1 : 0;
}

}  // namespace morvale
