#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace morvale {

constexpr int8_t NotDrawn = -1;        // 255 in a row or column: the cell is not drawn
constexpr uint16_t SkipFlag = 0x0001;  // the cursor never stops on the item

enum class ItemType : uint8_t {
    Submenu = 0,
    Choice = 1,
    DecimalField = 2,
    HexField = 3,
    PrevPage = 6,
    NextPage = 7,
    Action = 8,
    Exit = 9,
    Fixed = 255,
};

struct TextCell {
    int8_t row = NotDrawn;
    int8_t col = NotDrawn;
    std::string text;

    bool drawn() const { return row > 0 && col > 0; }
};

// Option texts, index 0 first.
using OptionList = std::vector<std::string>;

// Decimal texts, converted whenever they are used.
struct FieldParams {
    std::string minimum;
    std::string maximum;
    std::string width;
};

struct Screen;

// Direction: "0" (Up, PrevPage), "1" (Down, NextPage) or nullptr (Space on a
// Choice, Enter on an Action). Callbacks look only at the first character.
//
// Up and Down on a Choice or field item call its callback before the screen
// loop's own one-item step, which redraws `markedItem` in normal colours and
// moves backward (Up) or forward (Down) from `currentItem` to the next
// selectable item. A callback may set both first: the grid screens move a
// whole row that way, through prepareVerticalMove. After Space and after the
// buttons the loop does nothing more; the callback redraws what it changed.
using ItemCallback = std::function<void(Screen& screen, const char* direction)>;

inline bool isForward(const char* direction) { return direction && direction[0] == '1'; }

struct ScreenItem {
    TextCell label;
    TextCell value;
    Screen* submenu = nullptr;
    ItemType type = ItemType::Submenu;
    const OptionList* options = nullptr;  // Choice items
    const FieldParams* params = nullptr;  // DecimalField and HexField items
    uint8_t optionIndex = 0;
    ItemCallback callback;
    uint16_t flags = 0;

    bool isField() const { return type == ItemType::DecimalField || type == ItemType::HexField; }
};

struct Screen {
    int16_t markedItem = 0;
    int16_t currentItem = 0;
    int16_t itemCount = 0;
    std::string title;
    std::vector<ScreenItem> items;  // capacity fixed when the record is built

    // Item `index`: the records count their items in signed numbers.
    ScreenItem& item(int index) { return items[static_cast<size_t>(index)]; }
    const ScreenItem& item(int index) const { return items[static_cast<size_t>(index)]; }
    ScreenItem& current() { return item(currentItem); }
    bool selectable(int index) const {
        return index < itemCount && !(item(index).flags & SkipFlag) && item(index).value.col != NotDrawn;
    }
};

// For an Up or Down callback: puts the selection one item before `target`
// (Down) or one after it (Up), so that the loop's one-item step lands on it,
// and marks the item being left for that step to redraw in normal colours.
// `target` must be selectable.
inline void prepareVerticalMove(Screen& screen, int target, bool down) {
    screen.markedItem = screen.currentItem;
    screen.currentItem = static_cast<int16_t>(down ? target - 1 : target + 1);
}

// The two-option list of every per-port and per-trunk cell.
inline constexpr const char* CheckOff = "<   >";
inline constexpr const char* CheckOn = "< V >";
// Sets a check cell's option and its text together.
inline void setCheck(ScreenItem& item, bool on) {
    item.optionIndex = on ? 1 : 0;
    item.value.text = on ? CheckOn : CheckOff;
}

}  // namespace morvale
