/*
 * Runs the screens: draws a record, waits for a key and turns it into a cursor move, a field
 * entry, a callback or a nested screen. runScreen repeats waitKey and dispatchKey until a key asks
 * to leave. Enter on a submenu entry calls runScreen again, so the call stack is the way back to
 * the parent menu. runDialog has a smaller loop of its own that runs no item callbacks and hands
 * its caller a yes or no.
 */
#include <string>

#include "platform/KeyCodes.h"
#include "ui/FieldText.h"
#include "ui/ScreenEngine.h"

namespace morvale {

namespace {

// Number of options before the empty entry that ends a list (or its size).
size_t optionCount(const OptionList& options) {
    size_t n = 0;
    while (n < options.size() && !options[n].empty()) ++n;
    return n;
}

}  // namespace

std::string ScreenEngine::titlePrefix() const {
    static constexpr const char* Prefixes[] = {
        "Ostrel NXS-0808 Fast Ethernet Switch - ",
        "Ostrel NXS-0816 Fast Ethernet Switch - ",
        "Ostrel NXS-0824 Fast Ethernet Switch - ",
        "Ostrel NXS-0832 Fast Ethernet Switch - ",
    };
    // The mask keeps the index within the four entries: lastChip 1 gives the 0816 text, and 4
    // would wrap to the first.
    return Prefixes[model_.lastChip & 3];
}

const SettingsScreen* ScreenEngine::ownerOf(const Screen& screen) const {
    for (SettingsScreen* owner : screens_)
        if (&owner->screen() == &screen) return owner;
    return nullptr;
}

// All or nothing: every owner is asked before the first one is filled, so a single false leaves
// all the screens with the contents they had.
void ScreenEngine::fillScreens() {
    for (SettingsScreen* owner : screens_)
        if (!owner->dataSound()) return;
    for (SettingsScreen* owner : screens_) owner->fill();
}

uint8_t ScreenEngine::waitKey(Screen& screen) {
    // Runs before notice_ is looked at, so that a problem the hook reports is shown in this same
    // wait.
    if (beforeUserSees) beforeUserSees();
    if (!notice_.empty()) {
        // Taken out and cleared before showStatus, because the hook also runs ahead of status
        // messages and may post another notice; clearing afterwards would lose it.
        const std::string message = std::move(notice_);
        notice_.clear();
        showStatus(screen, message);
    }
    while (!console_.keyAvailable()) {
    }
    return console_.readKey();
}

void ScreenEngine::runScreen(Screen& screen) {
    const std::string prefix = titlePrefix();
    screen.markedItem = 0;
    // Filled on entry only. Coming back from a submenu redraws this screen without another fill,
    // as the submenu's own start has already done one.
    fillScreens();
    fullDraw(screen, prefix);

    for (;;) {
        const uint8_t key = waitKey(screen);
        // The selection was drawn in highlight colours, which are still in force here; moves and
        // callbacks start from normal ones.
        setNormalColors();
        bool leave = false, redraw = false;
        dispatchKey(screen, key, leave, redraw);
        if (leave) return;
        if (redraw) fullDraw(screen, prefix);
    }
}

void ScreenEngine::fullDraw(Screen& screen, const std::string& prefix) {
    // Cleared in normal colours, whatever a callback left in force.
    setNormalColors();
    console_.clearScreen();
    const std::string title = prefix + screen.title;
    // Centres the title: 48 characters on 80 columns start at column 16.
    console_.setTextPosition(1, (ConsoleColumns - static_cast<int>(title.size())) / 2);
    console_.writeText(title);
    for (int i = 0; i < screen.itemCount && i < static_cast<int>(screen.items.size()); ++i) {
        drawLabel(screen.item(i));
        drawValue(screen.item(i));
    }

    // A display-only item is never left selected: the selection moves on once.
    if (screen.current().type == ItemType::Fixed) {
        ++screen.currentItem;
        if (screen.currentItem >= screen.itemCount) screen.currentItem = 0;
    }
    // Records which item carries the highlight, so that the next move can redraw it in normal
    // colours.
    screen.markedItem = screen.currentItem;

    setHighlightColors();
    showSelection(screen);
}

// Sets leave or redraw to true but never back to false, so the caller clears both before each key.
// Leaving by Esc or Exit also resets the selection, and the screen opens on its first item next
// time.
void ScreenEngine::dispatchKey(Screen& screen, uint8_t key, bool& leave, bool& redraw) {
    ScreenItem& item = screen.current();
    const ItemType type = item.type;
    const bool choiceOrField = type == ItemType::Choice || item.isField();

    switch (key) {
        case Key::Backspace:
        case Scan::Left: movePrevious(screen); return;
        case Key::Tab:
        case Scan::Right: moveNext(screen); return;
        case Key::Esc:
            screen.currentItem = 0;
            leave = true;
            return;
        case Scan::Up:
            if (choiceOrField && item.callback) item.callback(screen, "0");
            movePrevious(screen);
            return;
        case Scan::Down:
            if (choiceOrField && item.callback) item.callback(screen, "1");
            moveNext(screen);
            return;
        case Key::Space:
            if (type == ItemType::Choice && item.options) {
                const size_t count = optionCount(*item.options);
                if (count == 0) return;
                // Steps to the next option and wraps: with two options, index 1 goes to 0. The
                // text and the index change together before the callback runs, so it sees the new
                // choice.
                item.optionIndex = static_cast<uint8_t>(item.optionIndex + 1u >= count ? 0 : item.optionIndex + 1);
                item.value.text = (*item.options)[item.optionIndex];
                setHighlightColors();
                drawValue(item);
                setNormalColors();
                if (item.callback) item.callback(screen, nullptr);
            }
            return;
        case Scan::Delete:
            if (type == ItemType::HexField) {
                editField(screen, Key::Space);
            } else if (type == ItemType::DecimalField && item.params) {
                // Blank the field in place without starting an entry.
                const size_t width = decimalValue(item.params->width);
                // Leaves the opening bracket out of the count, so the blanks cannot run past the
                // end of the text: "[12]" with width 2 has room for 3, and becomes "[  ]".
                const size_t room = item.value.text.size() > 1 ? item.value.text.size() - 1 : 0;
                const size_t blanked = width < room ? width : room;
                item.value.text.replace(1, blanked, std::string(blanked, ' '));
                setHighlightColors();
                if (item.value.drawn()) {
                    console_.setTextPosition(item.value.row, item.value.col + 1);
                    console_.writeText(std::string(width, ' '));
                }
                placeCursorOnSelection(screen);
            }
            return;
        case Key::Enter:
            switch (type) {
                case ItemType::Submenu:
                    if (item.submenu) {
                        // The nested screen has cleared the terminal, so this one needs a full
                        // redraw. Its currentItem is untouched, which puts the highlight back on
                        // the entry just used.
                        runScreen(*item.submenu);
                        redraw = true;
                    }
                    return;
                case ItemType::Choice:
                case ItemType::DecimalField:
                case ItemType::HexField: moveNext(screen); return;
                case ItemType::PrevPage:
                    if (item.callback) item.callback(screen, "0");
                    return;
                case ItemType::NextPage:
                    if (item.callback) item.callback(screen, "1");
                    return;
                case ItemType::Action:
                    if (item.callback) item.callback(screen, nullptr);
                    return;
                case ItemType::Exit:
                    screen.currentItem = 0;
                    leave = true;
                    return;
                default: return;
            }
        default:
            // Digits start an entry in both kinds of field, the letters A to F only in a HexField.
            // Other keys are ignored.
            if ((isDigit(key) && item.isField()) || (isHexLetter(key) && type == ItemType::HexField))
                editField(screen, key);
            return;
    }
}

// Redraws the items over what is on the terminal, without clearing it or drawing the title. Unlike
// fullDraw it ends in normal colours, and a row whose text got shorter must be blanked by the
// caller first.
void ScreenEngine::drawItems(Screen& screen) {
    setNormalColors();
    for (int i = 0; i < screen.itemCount && i < static_cast<int>(screen.items.size()); ++i) {
        drawLabel(screen.item(i));
        drawValue(screen.item(i));
    }
    setHighlightColors();
    drawValue(screen.current());
    screen.markedItem = screen.currentItem;
    setNormalColors();
}

// Draws the dialog over the caller's screen and returns 1 for Enter on an Action item, 0 for Enter
// on an Exit item or for Esc. Enter on another type of item keeps the dialog open.
uint8_t ScreenEngine::runDialog(Screen& screen) {
    drawItems(screen);
    uint8_t answer = 0;
    for (bool done = false; !done;) {
        const uint8_t key = waitKey(screen);
        switch (key) {
            case Key::Backspace:
            case Scan::Up:
            case Scan::Left: movePrevious(screen); break;
            case Key::Tab:
            case Scan::Right:
            case Scan::Down: moveNext(screen); break;
            case Key::Enter:
                if (screen.current().type == ItemType::Action) {
                    answer = 1;
                    done = true;
                } else if (screen.current().type == ItemType::Exit) {
                    answer = 0;
                    done = true;
                }
                break;
            case Key::Esc:
                answer = 0;
                done = true;
                break;
            default: break;
        }
    }
    // Erase the box; the caller redraws its own screen.
    setNormalColors();
    // Covers columns 5 to 75 of rows 9 to 14; a dialog item placed outside that area would stay on
    // the terminal.
    const std::string blank(71, ' ');
    for (int row = 9; row <= 14; ++row) {
        console_.setTextPosition(row, 5);
        console_.writeText(blank);
    }
    screen.currentItem = 0;
    return answer;
}

}  // namespace morvale
