#include <iostream>

int main() {
    std::cerr << "morvale-sim: not built yet\n";
    return 1;
}
