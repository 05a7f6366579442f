/*
 * Fills the option fields through one table from option name to field, so a new option needs an
 * entry there and a mention in the usage text.
 */
#include "RmrunOptions.h"

#include <map>

const char* RmrunOptions::Usage()
{
    return "usage: rmrun --if IF [--module MAC] --params DIR --program FILE [--trace FILE|-] [--log FILE]\n"
           "             [--vendor NAME] [--raw-helper FILE]";
}

bool RmrunOptions::Parse(const std::vector<std::string>& args, std::string& error)
{
    const std::map<std::string, std::string*> fields = {
        {"--if", &interface}, {"--module", &module}, {"--params", &params}, {"--program", &program},
        {"--trace", &trace},  {"--log", &log},       {"--vendor", &vendor}, {"--raw-helper", &rawHelper}};
    for (size_t i = 0; i < args.size(); ++i) {
        const auto field = fields.find(args[i]);
        if (field == fields.end()) {
            error = "unknown argument: " + args[i];
            return false;
        }
        // Refusing empty values lets an empty field mean "not given" in the checks below.
        if (i + 1 >= args.size() || args[i + 1].empty()) {
            error = "missing value after " + args[i];
            return false;
        }
        // With "--if a --if b" the second --if fails here. For the same reason Parse needs an
        // object whose fields are still empty.
        if (!field->second->empty()) {
            error = args[i] + " given twice";
            return false;
        }
        *field->second = args[++i];
    }
    for (const char* required : {"--if", "--params", "--program"}) {
        if (fields.at(required)->empty()) {
            error = std::string(required) + " is required";
            return false;
        }
    }
    return true;
}
