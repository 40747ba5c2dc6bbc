// morvale: configures Ostrel NXS-08xx switches through a parallel-port cable.
#include <clocale>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/Command.h"
#include "app/CommandLine.h"
#include "app/Morvale.h"
#include "platform/Clock.h"
#include "platform/PpdevPort.h"
#include "platform/Printable.h"
#include "platform/Privileges.h"
#include "platform/TerminalConsole.h"
#include "platform/Termination.h"
#include "sim/SimStateFile.h"
#include "sim/SimSwitch.h"
#include "ui/HelpViewer.h"

using namespace morvale;

namespace {

constexpr const char* HelpText =
    "usage: morvale [--simulate=FILE | --device=PATH] [BASE [DEFAULTS-FILE]]\n"
    "       morvale --show [--json] [--simulate=FILE | --device=PATH] [BASE]\n"
    "       morvale --detect [--simulate=FILE | --device=PATH] [BASE]\n"
    "       morvale --backup=FILE [--force] [--simulate=FILE | --device=PATH] [BASE]\n"
    "       morvale --restore=FILE [--dry-run] [--simulate=FILE | --device=PATH]\n"
    "               [BASE]\n"
    "       morvale --apply=FILE [--dry-run] [--json] [--backup=OLD [--force]]\n"
    "               [--simulate=FILE | --device=PATH] [BASE]\n"
    "       morvale --help | --version\n"
    "\n"
    "Configures an Ostrel NXS-0808/0816/0824 Fast Ethernet switch through the\n"
    "cable on a parallel port.\n"
    "\n"
    "  BASE             port base in hexadecimal: 278, 2BC, 378 (default) or 3BC\n"
    "  DEFAULTS-FILE    factory defaults (default: morvale.dat)\n"
    "  --simulate=FILE  work on the simulated switch whose state is FILE\n"
    "                   (a factory-fresh 24-port switch is made if FILE is missing)\n"
    "  --device=PATH    use this ppdev device (e.g. /dev/parport1) for the port\n"
    "  --show           print the switch's configuration (no terminal needed)\n"
    "  --json           ... as one JSON object (also the outcome of --apply)\n"
    "  --detect         report the device, cable test and switch of each base\n"
    "  --backup=FILE    save the switch's configuration to FILE, without the screens;\n"
    "                   with --apply, before the apply changes anything\n"
    "  --force          let --backup replace an existing FILE\n"
    "  --restore=FILE   write the configuration saved in FILE back to the switch\n"
    "  --apply=FILE     make the switch hold the settings in FILE (JSON, as\n"
    "                   --show --json prints them; members left out stay as they are)\n"
    "  --dry-run        let --restore or --apply list what it would change, and\n"
    "                   write nothing\n"
    "  --help, --version\n";

// The running program's own path, from which its help file is found.
std::string executablePath() {
    std::error_code ignored;
    return std::filesystem::read_symlink("/proc/self/exe", ignored).string();
}

// Runs the utility, or `command` when one is given, on one port backend;
// every way out passes through here. `operationEnded` runs whenever an
// operation may have ended; a problem it returns goes to the status line.
int runOn(PortIo& io, Clock& clock, const CommandLine& options, Command* command,
          std::function<std::string()> operationEnded = {}) {
    TerminalConsole console;  // a command never begins it
    Morvale app(io, clock, console, std::cerr);
    app.helpFiles = helpFileLocations(executablePath(), MORVALE_DATA_FROM_BIN, MORVALE_DATADIR);
    if (operationEnded) {
        app.operationEnded = [&app, ended = std::move(operationEnded)] {
            if (std::string problem = ended(); !problem.empty()) app.engine.notice(std::move(problem));
        };
    }
    try {
        if (command) return command->run(app);
        return app.run(options.requestedBase, options.defaultsPath ? options.defaultsPath->c_str() : nullptr);
    } catch (const ProgramExit& exit) {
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
        throw;
    } catch (...) {
        console.end();
        app.link.port.pulseSwitchReset();
        throw;
    }
}

// A problem with the state file as the status line shows it: the path, which
// may be long, as the file's name alone.
std::string statusLineProblem(const std::string& path, std::string problem) {
    if (problem.starts_with(path)) problem.replace(0, path.size(), std::filesystem::path(path).filename().string());
    return "Error: " + problem;
}

// The simulated switch of --simulate=FILE. Its state file is locked for the
// whole run and written whenever an operation has changed the switch, at the
// latest when the program next waits, and at the end on every path with the
// access counters too.
int runSimulated(const CommandLine& options, Command* command, Clock& clock) {
    const std::string& path = *options.simulateFile;
    SimStateFile file;
    std::string error;
    if (!file.open(path, error)) {
        std::cerr << "morvale: " << error << '\n';
        return 1;
    }
    SimSwitch sim(file.loaded(), clock);
    // A write that fails meanwhile is tried again at the next wait. The first
    // failure goes to the status line (again only once a write has worked
    // since); the one at the end is reported as the program ends.
    bool told = false;
    auto keep = [&]() -> std::string {
        std::string problem;
        if (file.keep(sim.state(), problem)) {
            told = false;
            return {};
        }
        if (told) return {};
        told = true;
        return statusLineProblem(path, problem);
    };
    int status = 1;
    try {
        status = runOn(sim, clock, options, command, keep);
    } catch (...) {
        file.keep(sim.state(), error, true);
        throw;
    }
    // A run that never touched the switch leaves the file as it was.
    if (!file.keep(sim.state(), error, true)) {
        std::cerr << "morvale: " << error << '\n';
        if (status == 0) status = 1;
    }
    return status;
}

int runProgram(const std::vector<std::string>& args) {
    // Before anything reads a file or the command line.
    if (std::string problem = privilegeProblem("morvale"); !problem.empty()) {
        std::cerr << problem << '\n';
        return 1;
    }
    std::string reason;
    std::optional<CommandLine> options = parseCommandLine(args, &reason);
    if (!options) {
        std::cerr << ArgumentError << '\n' << reason << '\n' << UsageLine << '\n';
        return 1;
    }
    if (options->help) {
        std::cout << HelpText;
        return 0;
    }
    if (options->version) {
        std::cout << "morvale " MORVALE_VERSION "\n";
        return 0;
    }
    // A program that cannot run must not touch the switch or its files; a
    // command needs no terminal, but checks its own files first.
    const std::unique_ptr<Command> command = commandFor(*options, std::cout, std::cerr);
    std::string error;
    if (command ? !command->prepare() : !TerminalConsole::usable(error)) {
        if (!command) std::cerr << error << '\n';
        return 1;
    }
    TerminationSignals::install();
    SystemClock clock;
    try {
        if (options->simulateFile) return runSimulated(*options, command.get(), clock);
        PpdevPort port(options->devicePath);
        try {
            return runOn(port, clock, *options, command.get());
        } catch (const PortError& failure) {
            std::cerr << failure.message << '\n';
            return 1;
        }
    } catch (const ProgramExit& exit) {
        return exit.status;  // a signal while the state file was read, before anything was touched
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    try {
        return runProgram(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::exception& error) {
        // Reached only after the terminal, the port and the state file have
        // been dealt with on the way out.
        std::cerr << "morvale: " << printable(error.what()) << '\n';
        return 1;
    }
}
