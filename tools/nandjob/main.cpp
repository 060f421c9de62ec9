// nandjob: runs one programming job on the simulated programmer. See the
// README's "nandjob" section for the interface.
#include <iostream>
#include <string>
#include <vector>

#include "CommandLine.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return nandjob::RunCommandLine(args, std::cout, std::cerr);
}
