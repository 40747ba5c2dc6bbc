// Field entry: decimal and MAC-address fields edited in place, accepted,
// refused or abandoned.
#include "rig/Rig.h"

namespace morvale::testing {
namespace {

// A field of a built screen, selected, showing `shown`, with a recording callback.
struct FieldRig : EngineRig {
    // EngineRig is complete before these initialisers run, so pick can already reach its screens.
    // The recorder is attached in the body because calls is declared last and does not exist until
    // the initialiser list is done.
    FieldRig(Screen& (*pick)(const Screens&), int item, const std::string& shown)
        : screen(pick(screens())), index(item) {
        screen.items[size_t(item)].value.text = shown;
        screen.currentItem = static_cast<int16_t>(item);
        record(screen, item, calls);
    }
    ScreenItem& field() { return screen.items[size_t(index)]; }
    // What the console shows at the field's value cell.
    std::string shown() const {
        // Reads as many console cells as the stored text is long, brackets included. During an
        // entry the stored text is still the old one, so this works only while old and edited text
        // have the same width, as they do for these fixed-width fields.
        const ScreenItem& f = screen.items[size_t(index)];
        return console.textAt(f.value.row, f.value.col, static_cast<int>(f.value.text.size()));
    }

    // Refers to a screen inside this rig's own engine, so a change made by the engine is seen here
    // without copying.
    Screen& screen;
    int index;
    std::vector<Call> calls;
};

// Plain functions, so that a case table can name a screen before the rig owning it has been built.
Screen& systemConfig(const Screens& s) { return s.systemConfig; }
Screen& staticMac(const Screens& s) { return s.staticMac; }

// One entry from first key to last. The texts include the brackets, and stored equals before when
// the entry is refused or left with Esc.
struct EntryCase {
    const char* name;
    Screen& (*screen)(const Screens&);
    int item;
    std::string before;  // value text before the entry
    std::string keys;
    std::string stored;  // value text afterwards
    bool refused;
    // From item 1, Enter and Down lead to 2 and Up leads to 0, while a refusal or Esc stays on 1.
    int selected;        // currentItem afterwards
    // Each call pairs the item index with the argument text. Leaving with Up passes "0" and with
    // Down "1"; Enter runs no callback, so its cases leave this empty.
    std::vector<Call> calls;
};

// Builds a new rig for each case, feeds the keys through the screen loop and compares the outcome.
// Stored text and console cells are checked separately because an entry edits the cells first and
// stores the text only when it is accepted.
void runEntryCases(const std::vector<EntryCase>& cases) {
    for (const EntryCase& c : cases) {
        SCOPED_TRACE(c.name);
        FieldRig r(c.screen, c.item, c.before);
        // Taken after the rig is built, so that the differences below measure the key handling
        // alone.
        const uint64_t start = r.clock.nowMs();
        r.run(r.screen, c.keys);
        EXPECT_EQ(r.field().value.text, c.stored);
        EXPECT_EQ(r.shown(), c.stored);
        EXPECT_EQ(r.screen.currentItem, c.selected);
        EXPECT_EQ(r.calls, c.calls);
        const auto& messages = r.console.statusMessages();
        if (c.refused) {
            // Comparing the whole list also proves that the message was given exactly once.
            EXPECT_EQ(messages, std::vector<std::string>{"Invalid value !"});
            EXPECT_GE(r.clock.nowMs() - start, 1000u);  // shown for a second
            EXPECT_LE(r.clock.nowMs() - start, 1100u);
        } else {
            EXPECT_TRUE(messages.empty());
            // An exact match: accepting or abandoning an entry must not wait at all, unlike a
            // refusal.
            EXPECT_EQ(r.clock.nowMs(), start);
        }
        // By the time the keys have run out the refusal message has been wiped again, so the
        // status row is blank in both branches.
        EXPECT_EQ(r.console.textAt(25, 1, 74), std::string(74, ' '));
        EXPECT_FALSE(r.engine.statusShown());
        // The field is drawn as selected exactly when it still is.
        EXPECT_EQ(highlighted(r.console, r.field().value.row, r.field().value.col, 4), c.selected == c.item);
    }
}

// The field has two places but takes one digit, so "34" stores 3 and leaves the second place
// blank. Digits 1 to 4 pass here, while 0, 7 and 9 are refused and the old 5 comes back. The
// callback belongs to leaving by Up or Down after an accepted value, which is why the refused Up
// records nothing.
TEST(FieldEntryDecimal, AgingTimeAcceptsOneDigitInRange) {
    // A std::string rather than a literal, so that "3" + esc joins text; two literals cannot be
    // added.
    const std::string esc = "\x1b";
    runEntryCases({
        {"3 and Enter stores 3 and moves on", systemConfig, 1, "[5 ]", "3\r", "[3 ]", false, 2, {}},
        {"0 is refused", systemConfig, 1, "[5 ]", "0\r", "[5 ]", true, 1, {}},
        {"7 is refused", systemConfig, 1, "[5 ]", "7\r", "[5 ]", true, 1, {}},
        {"a second digit is ignored", systemConfig, 1, "[5 ]", "34\r", "[3 ]", false, 2, {}},
        {"letters are not entered", systemConfig, 1, "[5 ]", "2a\r", "[2 ]", false, 2, {}},
        {"Up accepts, calls back with 0, moves back", systemConfig, 1, "[5 ]", "4" + Up, "[4 ]", false, 0,
         {{1, "0"}}},
        {"Down accepts, calls back with 1, moves on", systemConfig, 1, "[5 ]", "1" + Down, "[1 ]", false, 2,
         {{1, "1"}}},
        {"a refused Up runs no callback", systemConfig, 1, "[5 ]", "9" + Up, "[5 ]", true, 1, {}},
        {"Esc shows the old value again", systemConfig, 1, "[5 ]", "3" + esc, "[5 ]", false, 1, {}},
        {"Tab and Space during an entry are ignored", systemConfig, 1, "[5 ]", "2\t \r", "[2 ]", false, 2, {}},
    });
}

// Both places can be typed here, and the cursor may move only over what was typed. After "12" and
// Left it stands on the 2: Backspace removes the 1 and pulls the 2 forward, giving "2 ", while
// typing 3 overwrites and gives 13. Two Backspaces after "12" leave blanks, which read as 0, so
// the entry is refused and the stored 5 returns.
TEST(FieldEntryDecimal, PortFieldEditing) {
    const std::string esc = "\x1b";
    runEntryCases({
        {"typing 3 over a blank and 5 shows and stores 35", staticMac, 0, "[ 5]", "3\r", "[35]", false, 1, {}},
        {"two digits replace the value", staticMac, 0, "[ 5]", "12\r", "[12]", false, 1, {}},
        {"a third digit is ignored", staticMac, 0, "[  ]", "123\r", "[12]", false, 1, {}},
        {"1, 2, Backspace, Backspace reads 0 and is refused", staticMac, 0, "[ 5]", "12\b\b\r", "[ 5]", true, 0, {}},
        {"Backspace leaves a blank behind: 1 then a space", staticMac, 0, "[ 5]", "12\b\r", "[1 ]", false, 1, {}},
        {"Backspace in the middle pulls the rest left", staticMac, 0, "[  ]", "12" + Left + "\b\r", "[2 ]", false, 1,
         {}},
        {"Backspace at the start does nothing", staticMac, 0, "[  ]", "12" + Left + Left + "\b\r", "[12]", false, 1,
         {}},
        {"Delete under the cursor pulls the rest left", staticMac, 0, "[  ]", "12" + Left + Left + Delete + "\r", "[2 ]",
         false, 1, {}},
        {"Delete at the end does nothing", staticMac, 0, "[  ]", "12" + Delete + "\r", "[12]", false, 1, {}},
        {"Left then a digit overwrites", staticMac, 0, "[  ]", "12" + Left + "3\r", "[13]", false, 1, {}},
        {"Right stops at the end of what was typed", staticMac, 0, "[  ]", "1" + Right + "2\r", "[12]", false, 1, {}},
        {"above the port maximum is refused", staticMac, 0, "[ 7]", "33\r", "[ 7]", true, 0, {}},
        {"the maximum itself passes", staticMac, 2, "[  ]", "32\r", "[32]", false, 3, {}},
        {"Esc after editing keeps the stored value", staticMac, 2, "[ 9]", "1" + Delete + esc, "[ 9]", false, 2, {}},
    });
}

// Six groups of two digits hold twelve typed places with a separator after each of the first five
// groups. After "1122", two Lefts put the cursor on the first 2, and Delete pulls the second one
// under it. One Left puts it on the second 2, where Delete blanks it, because nothing is pulled
// across a separator. Both end as "11:2 ". Letters keep the case in which they were typed.
TEST(FieldEntryHex, MacAddressEditing) {
    const std::string mac = "[00:11:22:33:44:55]";
    const std::string esc = "\x1b";
    runEntryCases({
        {"Delete starts from a blank address; 0 0 1 b fill two groups", staticMac, 1, mac, Delete + "001b\r",
         "[00:1b:  :  :  :  ]", false, 2, {}},
        {"a first digit blanks the rest of the address", staticMac, 1, mac, "a\r", "[a :  :  :  :  :  ]", false, 2,
         {}},
        {"twelve characters fill it; more are ignored", staticMac, 1, mac, "AbCdEf0123457\r", "[Ab:Cd:Ef:01:23:45]",
         false, 2, {}},
        {"letters past F are ignored", staticMac, 1, mac, "1g2\r", "[12:  :  :  :  :  ]", false, 2, {}},
        {"Backspace blanks back over a separator", staticMac, 1, mac, "112\b\b\r", "[1 :  :  :  :  :  ]", false, 2,
         {}},
        {"Backspace at the start does nothing", staticMac, 1, mac, Delete + "\b9\r", "[9 :  :  :  :  :  ]", false, 2,
         {}},
        {"Delete pulls the next place under the cursor", staticMac, 1, mac, "1122" + Left + Left + Delete + "\r",
         "[11:2 :  :  :  :  ]", false, 2, {}},
        {"Delete before a separator blanks the place", staticMac, 1, mac, "1122" + Left + Delete + "\r",
         "[11:2 :  :  :  :  ]", false, 2, {}},
        {"Delete on the last place blanks it", staticMac, 1, mac, "112233445566" + Left + Delete + "\r",
         "[11:22:33:44:55:6 ]", false, 2, {}},
        {"Right runs to the place after the last one, where typing is ignored", staticMac, 1, mac,
         Delete + std::string() + Right + Right + Right + Right + Right + Right + Right + Right + Right + Right + Right +
             Right + Right + "9\r",
         "[  :  :  :  :  :  ]", false, 2, {}},
        {"Left and Right skip separators", staticMac, 1, mac, "12" + Left + Left + "a" + Right + "b\r",
         "[a2:b :  :  :  :  ]", false, 2, {}},
        {"Up accepts and calls back", staticMac, 3, mac, "f" + Up, "[f :  :  :  :  :  ]", false, 2, {{3, "0"}}},
        {"Esc restores the address", staticMac, 1, mac, "99" + esc, mac, false, 1, {}},
    });
}

// Stops each case in the middle of an entry, where the cursor can still be seen. Separators take
// positions 2, 5, 8, 11 and 14: after 0, 0, 1, b in positions 0, 1, 3 and 4 the cursor goes to 6,
// and Left returns it to 4.
TEST(FieldEntryHex, CursorFollowsThePositionAndSkipsSeparators) {
    struct Case {
        const char* name;
        std::string keys;
        // Runs from 0 to 17, where 17 is one past the last digit and is the place reached once the
        // address is full.
        int position;  // in the 17 characters; the cursor stands at value column + 1 + position
        std::string shown;
    };
    const std::vector<Case> cases = {
        {"Delete starts on the first place", Delete, 0, "[  :  :  :  :  :  ]"},
        {"after 0 0 1 b: the first place of the third group", Delete + "001b", 6, "[00:1b:  :  :  :  ]"},
        {"Left from there skips back over the separator", Delete + "001b" + Left, 4, "[00:1b:  :  :  :  ]"},
        {"Right past the end stops at 17", "1" + std::string() + Right + Right + Right + Right + Right + Right + Right +
                                               Right + Right + Right + Right + Right + Right + Right,
         17, "[1 :  :  :  :  :  ]"},
        {"Left at the start stays", "1" + Left + Left, 0, "[1 :  :  :  :  :  ]"},
        {"Backspace over a separator moves back two", "123\b\b", 1, "[1 :  :  :  :  :  ]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FieldRig r(staticMac, 1, "[00:11:22:33:44:55]");
        EXPECT_FALSE(r.run(r.screen, c.keys));  // the keys run out inside the entry
        EXPECT_EQ(r.console.cursorRow(), 8);
        // The opening bracket is at column 20, so the first digit is at 21 and position 6 puts the
        // cursor at 27.
        EXPECT_EQ(r.console.cursorCol(), 21 + c.position);
        EXPECT_EQ(r.shown(), c.shown);
        EXPECT_TRUE(highlighted(r.console, 8, 21, 17));
        EXPECT_EQ(r.field().value.text, "[00:11:22:33:44:55]");  // nothing stored yet
    }
}

// On a decimal field Delete outside an entry blanks the stored text at once. This differs from the
// MAC field above, where Delete opens an entry and the stored address stays until it is accepted.
TEST(FieldEntryDecimal, DeleteInTheScreenLoopBlanksTheFieldWithoutAnEntry) {
    FieldRig r(staticMac, 2, "[17]");
    r.run(r.screen, Delete);
    EXPECT_EQ(r.field().value.text, "[  ]");
    EXPECT_EQ(r.shown(), "[  ]");
    EXPECT_TRUE(highlighted(r.console, 8, 50, 4));
    // The bracket is at column 50, so the cursor waits on the first digit place.
    EXPECT_EQ(r.console.cursorCol(), 51);
    EXPECT_TRUE(r.calls.empty());
    // Enter next is the screen loop's: it moves on without a check or a callback.
    r.run(r.screen, "\r");
    EXPECT_EQ(r.screen.currentItem, 3);
    EXPECT_TRUE(r.calls.empty());
    EXPECT_TRUE(r.console.statusMessages().empty());
}

TEST(FieldEntryStatus, AMessageStillShownIsClearedWhenTheFieldChanges) {
    FieldRig r(systemConfig, 1, "[5 ]");
    // Draws the screen before the message is put up, so that the direct editField calls below work
    // on a screen already shown.
    r.run(r.screen);
    r.engine.showStatus(r.screen, "Earlier message");
    // A cursor move changes nothing: the message stays.
    r.console.pushKeys(Left);
    // The opening digit is passed as an argument and does not clear the message by itself. With
    // only Left queued the entry then asks for another key, and the exception ends it while its
    // state can still be inspected.
    EXPECT_THROW(r.engine.editField(r.screen, '2'), KeysExhausted);
    EXPECT_TRUE(r.engine.statusShown());
    EXPECT_NE(r.console.rowText(25).find("Earlier message"), std::string::npos);
    // A digit entered clears it first.
    r.console.pushKeys(Left + "3");
    // The 4 opens the entry, Left goes back onto it and 3 overwrites it, which gives "[3 ]" with
    // the cursor one place further on, at column 52.
    EXPECT_THROW(r.engine.editField(r.screen, '4'), KeysExhausted);
    EXPECT_FALSE(r.engine.statusShown());
    EXPECT_EQ(r.console.rowText(25), std::string(80, ' '));
    EXPECT_EQ(r.shown(), "[3 ]");
    EXPECT_EQ(r.console.cursorCol(), 52);
}

// The leading number of the text is what counts: "3x9" reads 3, and blanks or letters read 0. That
// 0 fails a port field, whose minimum is 1, but passes a MAC field, whose minimum is 0. "-1"
// becomes a huge unsigned value and so fails the upper limit.
TEST(CheckRange, ComparesTheDecimalReadingsAsUnsignedNumbers) {
    struct Case {
        const char* name;
        int item;  // on Static MAC: 0 a port field (1..32), 1 a MAC field (0..255)
        const char* entry;
        bool pass;
    };
    const std::vector<Case> cases = {
        {"inside", 0, "3", true},
        {"trailing blank", 0, "1 ", true},
        {"leading blank", 0, " 2", true},
        {"blank reads 0", 0, "  ", false},
        {"upper limit", 0, "32", true},
        {"above", 0, "33", false},
        {"a sign", 0, "+4", true},
        {"negative wraps to a large number", 0, "-1", false},
        {"digits stop at the first other character", 0, "3x9", true},
        {"MAC: letters first read 0", 1, "ab:cd:ef:01:23:45", true},
        {"MAC: two digits before the separator", 1, "99:00:00:00:00:00", true},
        {"MAC: blank address", 1, "  :  :  :  :  :  ", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EngineRig r;
        // checkRange takes its limits from the current item, so selecting the item is all the
        // preparation needed; no screen has to run.
        r.screens().staticMac.currentItem = static_cast<int16_t>(c.item);
        EXPECT_EQ(r.engine.checkRange(r.screens().staticMac, c.entry), c.pass);
    }
    // The limits are read from the parameter texts each time.
    EngineRig r;
    // Changed after the rig is built: 17 would pass under the earlier limit of 32 and must now
    // fail.
    r.portNumber().maximum = "16";
    EXPECT_FALSE(r.engine.checkRange(r.screens().staticMac, "17"));
    EXPECT_TRUE(r.engine.checkRange(r.screens().staticMac, "16"));
}

}  // namespace
}  // namespace morvale::testing
