// Any help file, paged forward and back: nothing outside the 161 slots and
// no control byte reaches the screen unmapped (the console maps them).
#include "fuzz/FuzzFiles.h"
#include "platform/Clock.h"
#include "platform/MemoryConsole.h"
#include "platform/Waits.h"
#include "ui/HelpViewer.h"

using namespace morvale;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzing::writeInput("fuzz.hlp", data, size);
    VirtualClock clock;
    MemoryConsole console;
    Waits waits(clock);
    ScreenEngine engine(console, waits);
    HelpViewer help(engine);
    help.loadHelp("fuzz.hlp");
    for (int i = 0; i < 10; ++i) help.helpNextPage(help.screen(), "1");
    for (int i = 0; i < 10; ++i) help.helpPrevPage(help.screen(), "0");
    if (console.lastCellWritten()) __builtin_trap();
    if (!fuzzing::screenIsPrintable(console)) __builtin_trap();
    return 0;
}
