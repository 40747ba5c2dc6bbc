// Any help file, paged forward and back: nothing outside the 161 slots and
// no control byte reaches the screen unmapped (the console maps them).
#include "fuzz/FuzzFiles.h"
#include "platform/Clock.h"
#include "platform/MemoryConsole.h"
#include "sim/SimSwitch.h"
#include "ui/HelpViewer.h"

using namespace morvale;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzing::writeInput("fuzz.hlp", data, size);
    VirtualClock clock;
    SimSwitch sim(factoryFreshSwitch(), clock);
    MemoryConsole console;
    SwitchLink link(sim, clock);
    ScreenCatalogue catalogue;
    ScreenEngine engine(console, catalogue, link);
    HelpViewer help(engine);
    help.loadHelp("fuzz.hlp");
    for (int i = 0; i < 10; ++i) help.helpNextPage(catalogue.help, "1");
    for (int i = 0; i < 10; ++i) help.helpPrevPage(catalogue.help, "0");
    if (console.lastCellWritten()) __builtin_trap();
    if (!fuzzing::screenIsPrintable(console)) __builtin_trap();
    return 0;
}
