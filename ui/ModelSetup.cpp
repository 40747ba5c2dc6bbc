/*
 * Fits records built for the largest unit to a smaller one: shortenList cuts a list and moves its
 * buttons to the new end, and fitModel lets each settings screen adapt before the screens are
 * filled.
 */
#include "ui/ModelSetup.h"

#include "ui/ScreenEngine.h"

namespace morvale {

void shortenList(Screen& screen, int itemCount, std::initializer_list<MovedButton> buttons, bool clearLabels) {
    screen.itemCount = static_cast<int16_t>(itemCount);
    for (const MovedButton& b : buttons) {
        const ScreenItem built = screen.item(b.builtItem);
        // With itemCount 21, a fromEnd of 4 lands on item 17. The vector keeps its size; only
        // itemCount shrinks.
        ScreenItem& item = screen.item(screen.itemCount - b.fromEnd);
        item.label.row = NotDrawn;
        item.label.col = NotDrawn;
        if (clearLabels) {
            item.label.text.clear();
            item.flags &= static_cast<uint16_t>(~SkipFlag);
        }
        item.submenu = nullptr;
        item.value = built.value;
        item.type = built.type;
        item.options = nullptr;
        item.params = nullptr;
        item.optionIndex = 0;
        item.callback = built.callback;
    }
}

void ScreenEngine::fitModel(const ModelInfo& model) {
    model_ = model;
    for (SettingsScreen* owner : screens_) owner->fitModel(model);
    fillScreens();
}

}  // namespace morvale
