#pragma once

#include <string>
#include <vector>

// The command line of rmrun.
struct RmrunOptions {
    std::string interface; // network interface the modules answer on
    std::string module;    // MAC of the motion controller; empty: the modules of the mapping file
    std::string params;    // parameter folder
    std::string program;   // NC program file
    std::string trace;     // "" none, "-" standard output, else a file
    std::string log;       // log file; empty: no log file
    std::string vendor;    // the maker part of the module brand texts accepted
    std::string rawHelper; // the raw-socket helper to start; empty: the installed one

    // Parses argv[1..]; on failure returns false with the reason in error.
    bool Parse(const std::vector<std::string>& args, std::string& error);
    static const char* Usage();
};
