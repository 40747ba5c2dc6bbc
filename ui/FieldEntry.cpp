/*
 * Edits a decimal or hex field in place, from the key that opened it up to Enter, Up, Down or Esc.
 * Keystrokes change only a local Entry, which is drawn over the field again after each handled
 * key. The item's stored text changes only once checkRange has accepted the entry, so a refusal or
 * Esc can simply draw the old text again. Up and Down then run the item's callback before the
 * selection moves; Enter moves on without it.
 */
#include <array>
#include <string>

#include "platform/KeyCodes.h"
#include "ui/FieldText.h"
#include "ui/ScreenEngine.h"

namespace morvale {

namespace {

constexpr int BufferSize = 19;
// The places of a blank MAC address, between its brackets.
constexpr const char* MacPattern = MacBlank + 1;

// The length test matters at the end: 2, 5, 8, 11 and 14 are separators, but 17, the cursor place
// after the last digit, also leaves remainder 2 and must not be skipped.
bool isSeparator(int position) { return position < MacLength && position % 3 == 2; }

// One entry in progress: the characters typed so far and the cursor in them.
struct Entry {
    std::array<char, BufferSize> buffer{};
    int length = 0;    // characters entered (hex: always 17)
    int position = 0;  // cursor, 0..length
    int written = 0;   // places ever written: the entry's text runs up to here

    // Uses written, not length, so places emptied by deletion are committed as blanks: 123
    // followed by Backspace gives "12 ".
    std::string text() const { return std::string(buffer.data(), size_t(written)); }
    void put(int at, char c) {
        buffer[size_t(at)] = c;
        if (at + 1 > written) written = at + 1;
    }
};

}  // namespace

void ScreenEngine::editField(Screen& screen, uint8_t firstKey) {
    ScreenItem& item = screen.current();
    const bool hex = item.type == ItemType::HexField;
    // A decimal field without params gets width 0 and is left untouched below. The cap keeps
    // writes inside the buffer.
    int width = hex ? MacLength : static_cast<int>(item.params ? decimalValue(item.params->width) : 0);
    if (width > BufferSize) width = BufferSize;

    Entry entry;
    if (hex) {
        for (int i = 0; i < MacLength; ++i) entry.put(i, MacPattern[i]);
        entry.length = MacLength;
        if (firstKey != ' ') {
            entry.put(0, static_cast<char>(firstKey));
            entry.position = 1;
        }
    } else {
        if (width == 0) return;
        entry.put(0, static_cast<char>(firstKey));
        entry.length = entry.position = 1;
    }

    // The stored text starts with the bracket, so typing starts one column further right.
    const int textCol = item.value.col + 1;
    auto show = [&](int count) {
        setHighlightColors();
        if (item.value.drawn()) {
            console_.setTextPosition(item.value.row, textCol);
            console_.writeText(std::string_view(entry.buffer.data(), size_t(count)));
        }
        console_.setTextPosition(item.value.row, textCol + entry.position);
    };
    auto restore = [&] {
        setHighlightColors();
        drawValue(item);
        clearStatus(screen);
    };
    // A message still on the status line goes before the field changes.
    auto beforeChange = [&] {
        if (statusShown_) clearStatus(screen);
    };

    show(entry.length);

    for (;;) {
        const uint8_t key = waitKey(screen);
        // Length before the key, so a shortened entry is redrawn with its trailing blank: going
        // from 123 to 12 still draws three places.
        int shown = entry.length;

        if (isDigit(key) || (hex && isHexLetter(key))) {
            if (entry.position < width) {
                beforeChange();
                entry.put(entry.position++, static_cast<char>(key));
                if (hex) {
                    if (isSeparator(entry.position)) ++entry.position;
                } else if (entry.position > entry.length) {
                    entry.length = entry.position;
                }
            }
        } else if (key == Key::Backspace) {
            if (hex) {
                if (entry.position > 0) {
                    beforeChange();
                    // From place 3 this steps back to 1, over the separator at 2.
                    const int back = isSeparator(entry.position - 1) ? 2 : 1;
                    entry.position -= back;
                    entry.put(entry.position, ' ');
                }
            } else if (entry.position > 0 && entry.position <= entry.length) {
                beforeChange();
                // With 1234 and the cursor at 2, the digit 2 goes: 134 and a blank remain, with
                // the cursor at 1.
                for (int i = entry.position; i < entry.length; ++i)
                    entry.buffer[size_t(i - 1)] = entry.buffer[size_t(i)];
                entry.put(entry.length - 1, ' ');
                --entry.length;
                --entry.position;
            }
        } else if (key == Scan::Delete) {
            if (hex) {
                if (entry.position < MacLength) {
                    beforeChange();
                    const int next = entry.position + 1;
                    // Deletion stays within one pair: on the first digit the second moves up, on
                    // the second the place is just blanked.
                    if (next >= MacLength || isSeparator(next)) {
                        entry.put(entry.position, ' ');
                    } else {
                        entry.put(entry.position, entry.buffer[size_t(next)]);
                        entry.put(next, ' ');
                    }
                }
            } else if (entry.position < entry.length) {
                beforeChange();
                for (int i = entry.position + 1; i < entry.length; ++i)
                    entry.buffer[size_t(i - 1)] = entry.buffer[size_t(i)];
                entry.put(entry.length - 1, ' ');
                --entry.length;
            }
        } else if (key == Scan::Left) {
            if (entry.position > 0) {
                --entry.position;
                if (hex && isSeparator(entry.position)) --entry.position;
            }
        } else if (key == Scan::Right) {
            // The cursor may stand one place past the last character, where a decimal entry grows
            // while width allows.
            if (entry.position < entry.length) {
                ++entry.position;
                if (hex && isSeparator(entry.position)) ++entry.position;
            }
        } else if (key == Key::Enter || key == Scan::Up || key == Scan::Down) {
            const std::string text = entry.text();
            if (!checkRange(screen, text)) {
                showStatus(screen, "Invalid value !");
                waitSeconds(1);
                restore();
                return;
            }
            // The characters of the old text beyond the entry stay as shown.
            std::string& value = item.value.text;
            // Place 0 keeps the bracket: "[5 ]" with the entry 12 becomes "[12]".
            if (value.size() < text.size() + 1) value.resize(text.size() + 1, ' ');
            value.replace(1, text.size(), text);
            if (key == Scan::Up) {
                // Runs before the move, while this item is still the screen's current one.
                if (item.callback) item.callback(screen, "0");
                movePrevious(screen);
            } else if (key == Scan::Down) {
                if (item.callback) item.callback(screen, "1");
                moveNext(screen);
            } else {
                moveNext(screen);
            }
            return;
        } else if (key == Key::Esc) {
            restore();
            return;
        } else {
            continue;
        }
        show(shown > entry.length ? shown : entry.length);
    }
}

// Both bounds are inclusive, and an item without params accepts any entry.
bool ScreenEngine::checkRange(Screen& screen, std::string_view entry) {
    const ScreenItem& item = screen.current();
    if (!item.params) return true;
    const uint32_t value = decimalValue(entry);
    return decimalValue(item.params->minimum) <= value && value <= decimalValue(item.params->maximum);
}

}  // namespace morvale
