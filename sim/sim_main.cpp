// morvale-sim: creates and shows the simulated switches that morvale --simulate runs on.
#include <iostream>
#include <string>
#include <vector>

#include "platform/Privileges.h"
#include "sim/SimState.h"

int main(int argc, char** argv) {
    // Installed setuid it would show other users' files in its error messages.
    if (std::string problem = morvale::privilegeProblem("morvale-sim"); !problem.empty()) {
        std::cerr << problem << '\n';
        return 1;
    }
    std::vector<std::string> args(argv + 1, argv + argc);
    return morvale::runSimCommand(args, std::cout, std::cerr);
}
