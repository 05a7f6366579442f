/*
 * Reads the pathrender arguments in two steps. The loop only stores texts, which gives the checks
 * for unknown, missing and repeated options one common place. After it, view, size and line limit
 * are converted and the required options checked. An optional setting that was not given keeps the
 * value its member already had.
 */
#include "PathrenderOptions.h"

#include <cstdio>

const char* PathrenderOptions::Usage()
{
    return "usage: pathrender --params DIR --program FILE [--view 3d|top|front|right] [--size WxH] [--max-lines N] "
           "--out PNG";
}

bool PathrenderOptions::Parse(const std::vector<std::string>& args, std::string& error)
{
    std::string view, size, lines;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Picks the string the value goes to. The first three are members; view, size and lines
        // are locals converted below. A new option with a value needs one more row here.
        std::string* target = a == "--params"      ? &params
                              : a == "--program"   ? &program
                              : a == "--out"       ? &out
                              : a == "--view"      ? &view
                              : a == "--size"      ? &size
                              : a == "--max-lines" ? &lines
                                                   : nullptr;
        if (!target) {
            error = "unknown argument: " + a;
            return false;
        }
        if (i + 1 >= args.size() || args[i + 1].empty()) {
            error = "missing value after " + a;
            return false;
        }
        if (!target->empty()) {
            error = a + " given twice";
            return false;
        }
        *target = args[++i];
    }
    const char* views[] = {"3d", "top", "front", "right"};
    if (!view.empty()) {
        // -1 marks "no match"; otherwise the mode is the index in views, so "top" gives 1 and the
        // order of that array matters.
        viewMode = -1;
        for (int m = 0; m < 4; ++m)
            if (view == views[m])
                viewMode = m;
        if (viewMode < 0) {
            error = "unknown view: " + view;
            return false;
        }
    }
    if (!size.empty()) {
        char rest = 0;
        // The extra %c catches trailing characters: "800x600" converts 2 items, "800x600a" 3 and
        // "800" only 1, so just the first passes.
        if (std::sscanf(size.c_str(), "%dx%d%c", &width, &height, &rest) != 2 || width < 16 || height < 16 ||
            width > 8192 || height > 8192) {
            error = "bad size: " + size + " (WxH, 16 to 8192 each)";
            return false;
        }
    }
    if (!lines.empty()) {
        char rest = 0;
        if (std::sscanf(lines.c_str(), "%d%c", &maxLines, &rest) != 1 || maxLines < 1) {
            error = "bad line limit: " + lines;
            return false;
        }
    }
    // Names the first missing option in this order.
    for (const auto& [value, name] : {std::pair{&params, "--params"}, {&program, "--program"}, {&out, "--out"}})
        if (value->empty()) {
            error = std::string(name) + " is required";
            return false;
        }
    return true;
}
