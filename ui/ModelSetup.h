#pragma once
#include <initializer_list>

#include "ui/ScreenRecords.h"

namespace morvale {

// A button of a record built for the largest unit, moved by the model
// set-up to `fromEnd` items before the end of the shortened list.
struct MovedButton {
    int builtItem;
    int fromEnd;
};

// Shortens `screen` to `itemCount` items and moves `buttons` there, over
// the items in their places: each takes the button's value cell, type and
// callback, and shows no label. With `clearLabels`, the item also loses its
// label text and its SkipFlag. Every button must land before the built
// items still to move, so that none is overwritten before it is moved.
void shortenList(Screen& screen, int itemCount, std::initializer_list<MovedButton> buttons, bool clearLabels);

}  // namespace morvale
