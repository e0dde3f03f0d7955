// tamrel-player: sends requests to an instrument's player API and prints the replies.

#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "tools/player/run.hpp"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    return tamrel::player::run_player(args, std::cin, std::cout, std::cerr, ::isatty(STDIN_FILENO) == 1);
}
