// morvale-sim: creates and shows the simulated switches that morvale --simulate runs on.
#include <iostream>
#include <string>
#include <vector>

#include "sim/SimState.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return morvale::runSimCommand(args, std::cout, std::cerr);
}
