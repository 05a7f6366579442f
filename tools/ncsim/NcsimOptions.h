#pragma once

#include <string>
#include <vector>

// The command line of ncsim.
struct NcsimOptions {
    std::string params;  // parameter folder
    std::string program; // NC program file
    std::string macros;  // macro folder; empty: "<params>/macros"
    std::string trace;   // "" none, "-" standard output, else a file
    std::string log;     // log file; empty: no log file
    bool realtime = false;
    bool verbose = false; // the log also on standard error
    // One per operator prompt of the program, in order (NcsimAnswers).
    std::vector<std::string> answers;

    // Parses argv[1..]; on failure returns false with the reason in error.
    bool Parse(const std::vector<std::string>& args, std::string& error);
    static const char* Usage();
};
