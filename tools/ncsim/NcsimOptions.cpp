/*
 * Reads the ncsim arguments from left to right into the option members and stops at the first
 * problem with its reason in error. Whether --params and --program were given is checked only
 * after the loop, so they may stand anywhere. Files and folders are not looked at here.
 */
#include "NcsimOptions.h"

#include "NcsimAnswers.h"

const char* NcsimOptions::Usage()
{
    return "usage: ncsim --params DIR --program FILE [--macros DIR] [--trace FILE|-] [--log FILE] [--realtime]\n"
           "             [--verbose] [--answer ok|yes|no|cancel|N[,N...]]...";
}

bool NcsimOptions::Parse(const std::vector<std::string>& args, std::string& error)
{
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size() || args[i + 1].empty()) {
                error = "missing value after " + a;
                return false;
            }
            // An empty member means "not given yet", which is why empty values are refused above:
            // a second use could not be told from the first.
            if (!out.empty()) {
                error = a + " given twice";
                return false;
            }
            out = args[++i];
            return true;
        };
        if (a == "--params") {
            if (!value(params))
                return false;
        } else if (a == "--program") {
            if (!value(program))
                return false;
        } else if (a == "--macros") {
            if (!value(macros))
                return false;
        } else if (a == "--trace") {
            if (!value(trace))
                return false;
        } else if (a == "--log") {
            if (!value(log))
                return false;
        } else if (a == "--realtime") {
            realtime = true;
        } else if (a == "--answer") {
            if (i + 1 >= args.size() || args[i + 1].empty()) {
                error = "missing value after " + a;
                return false;
            }
            // Checked now, so a mistyped answer fails before the program runs and not at its
            // prompt. The option may be repeated, so it does not go through value().
            if (!NcsimAnswers::IsValid(args[i + 1], error))
                return false;
            answers.push_back(args[++i]);
        } else if (a == "--verbose") {
            verbose = true;
        } else {
            error = "unknown argument: " + a;
            return false;
        }
    }
    if (params.empty()) {
        error = "--params is required";
        return false;
    }
    if (program.empty()) {
        error = "--program is required";
        return false;
    }
    return true;
}
