// morvale: configures Ostrel NXS-08xx switches through a parallel-port cable.
#include <clocale>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "access/CommandLine.h"
#include "access/Morvale.h"
#include "platform/Clock.h"
#include "platform/PpdevPort.h"
#include "platform/TerminalConsole.h"
#include "platform/Termination.h"
#include "sim/SimSwitch.h"

using namespace morvale;

namespace {

constexpr const char* HelpText =
    "usage: morvale [--simulate=FILE | --device=PATH] [BASE [DEFAULTS-FILE]]\n"
    "       morvale --help | --version\n"
    "\n"
    "Configures an Ostrel NXS-0808/0816/0824 Fast Ethernet switch through the\n"
    "cable on a parallel port.\n"
    "\n"
    "  BASE             port base in hexadecimal: 278, 2BC, 378 (default) or 3BC\n"
    "  DEFAULTS-FILE    factory defaults (default: morvale.dat)\n"
    "  --simulate=FILE  work on the simulated switch whose state is FILE\n"
    "                   (a factory-fresh 24-port switch is created if FILE is missing)\n"
    "  --device=PATH    use this ppdev device (e.g. /dev/parport1) for the port\n"
    "  --help, --version\n";

// Runs the utility on one port backend; every way out passes through here.
int runOn(PortIo& io, const CommandLine& options) {
    // The clock, console and port are handed to app, so they are declared before it and outlive
    // it, since locals are destroyed in reverse order.
    SystemClock clock;
    TerminalConsole console;
    Morvale app(io, clock, console, std::cerr);
    // The help file of the current directory; an installed copy when there is none.
    std::error_code ignored;
    // The error_code forms return false when a lookup fails, so an unreadable location counts as
    // having no help file. If neither place has one, helpPath keeps the value app gave it.
    if (!std::filesystem::exists(HelpFileName, ignored) &&
        std::filesystem::exists(MORVALE_DATADIR "/" + std::string(HelpFileName), ignored))
        app.helpPath = MORVALE_DATADIR "/" + std::string(HelpFileName);
    try {
        return app.run(options.requestedBase, options.defaultsPath ? options.defaultsPath->c_str() : nullptr);
    } catch (const ProgramExit& exit) {
        // An early exit arrives here as an exception and leaves as an ordinary status. The reset
        // pulse is sent only when the exit says the switch has not been released yet.
        console.end();
        if (!exit.switchReleased) app.link.port.pulseSwitchReset();
        return exit.status;
    } catch (const PortError&) {
        console.end();
        // The port may be unusable by now; the error that got us here is the one to report.
        try {
            app.link.port.pulseSwitchReset();
        } catch (const PortError&) {
        }
        // The inner handler has ended by now, so this passes on the first PortError and not one
        // raised by the reset pulse.
        throw;
    } catch (...) {
        console.end();
        app.link.port.pulseSwitchReset();
        throw;
    }
}

}  // namespace

// Help and version return before signal handling is installed and before a port or state file is
// opened, so they work without a cable.
static int runProgram(const std::vector<std::string>& args) {
    bool usageToo = false;
    std::optional<CommandLine> options = parseCommandLine(args, usageToo);
    if (!options) {
        std::cerr << ArgumentError << '\n';
        if (usageToo) std::cerr << UsageLine << '\n';
        return 1;
    }
    if (options->help) {
        std::cout << HelpText;
        return 0;
    }
    if (options->version) {
        std::cout << "morvale 1.0.0\n";
        return 0;
    }
    TerminationSignals::install();

    if (options->simulateFile) {
        const std::string& path = *options->simulateFile;
        std::string error;
        std::optional<SimState> state;
        std::error_code exists;
        // A failed lookup also takes the loading path. Treating it as a missing file would start
        // from a fresh switch and later save that over the existing state.
        if (std::filesystem::exists(path, exists) || exists) {
            state = loadStateFile(path, error);
            if (!state) {
                std::cerr << error << '\n';
                return 1;
            }
        } else {
            state = factoryFreshSwitch();
        }
        SimSwitch sim(*state);
        int status = 1;
        try {
            status = runOn(sim, *options);
        } catch (...) {
            // The state reached so far is kept even when the run is cut short. The result of
            // saving is not looked at, because the exception under way is what gets reported.
            saveStateFile(path, sim.state(), error);
            throw;
        }
        if (!saveStateFile(path, sim.state(), error)) {
            std::cerr << error << '\n';
            // A failed save turns success into 1, while a status such as 2 from the run itself
            // stays 2.
            if (status == 0) status = 1;
        }
        return status;
    }

    PpdevPort port(options->devicePath);
    try {
        return runOn(port, *options);
    } catch (const PortError& error) {
        std::cerr << error.message << '\n';
        return 1;
    }
}

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    try {
        // Catching here also guarantees that the stack is unwound, so destructors run. For an
        // uncaught exception the language leaves that open.
        return runProgram(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::exception& error) {
        // Reached only after the terminal, the port and the state file have
        // been dealt with on the way out.
        std::cerr << "morvale: " << error.what() << '\n';
        return 1;
    }
}
