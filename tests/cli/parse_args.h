// The command line of morvane-cli parsed in this process, from the words
// after the program's name, for the tests of the options.
#pragma once

#include <string>
#include <vector>

#include "cli/options.h"

inline ParsedCommandLine Parse(std::vector<std::string> args) {
    args.insert(args.begin(), "morvane-cli");
    std::vector<const char*> argv;
    for (const std::string& arg : args)
        argv.push_back(arg.c_str());
    return ParseCommandLine(int(argv.size()), argv.data());
}
