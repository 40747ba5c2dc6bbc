#pragma once
#include <string>
#include <utility>
#include <vector>

#include "ui/ScreenRecords.h"

// The pieces a screen's owner builds its record from.
namespace morvale::build {

inline TextCell cell(int row, int col, std::string text = {}) {
    return TextCell{static_cast<int8_t>(row), static_cast<int8_t>(col), std::move(text)};
}

inline TextCell none() { return TextCell{}; }

// A value-only item: a menu entry or a button.
inline ScreenItem button(int row, int col, const char* text, ItemType type, ItemCallback callback = {}) {
    ScreenItem item;
    item.value = cell(row, col, text);
    item.type = type;
    item.callback = std::move(callback);
    return item;
}

// A label-only item: text the cursor never reaches.
inline ScreenItem text(int row, int col, std::string label) {
    ScreenItem item;
    item.label = cell(row, col, std::move(label));
    return item;
}

inline ScreenItem choice(TextCell label, int row, int col, const OptionList& options, ItemCallback callback = {}) {
    ScreenItem item;
    item.label = std::move(label);
    item.value = cell(row, col, options[0]);
    item.type = ItemType::Choice;
    item.options = &options;
    item.callback = std::move(callback);
    return item;
}

inline ScreenItem field(TextCell label, int row, int col, const char* value, ItemType type, const FieldParams& params,
                        ItemCallback callback = {}) {
    ScreenItem item;
    item.label = std::move(label);
    item.value = cell(row, col, value);
    item.type = type;
    item.params = &params;
    item.callback = std::move(callback);
    return item;
}

inline Screen screen(std::string title, std::vector<ScreenItem> items) {
    Screen s;
    s.title = std::move(title);
    s.itemCount = static_cast<int16_t>(items.size());
    s.items = std::move(items);
    return s;
}

// A callback that runs `method` of `owner`, which must outlive the record;
// a named type, so that the routine an item carries can be told.
template <class Owner>
struct BoundCallback {
    Owner* owner;
    void (Owner::*method)(Screen&, const char*);
    void operator()(Screen& screen, const char* direction) const { (owner->*method)(screen, direction); }
};

template <class Owner>
ItemCallback bound(Owner* owner, void (Owner::*method)(Screen&, const char*)) {
    return BoundCallback<Owner>{owner, method};
}

}  // namespace morvale::build
