#pragma once

#include <optional>
#include <string>

class ToolTable;

// The values of the per-tool feed and speed override dialog: what it shows
// for a tool and whether OK may take the fields.
class ToolOverrideForm {
public:
    static constexpr double MinFeed = 1;
    static constexpr double MaxFeed = 10000;

    struct View {
        bool found = false;
        std::string label; // "T<n> <name>"
        bool overrideF = false;
        bool overrideS = false;
        std::string feed;
        std::string speed;
    };

    // A tool missing from the table leaves the dialog as built (found false).
    // A default feed below 1 offers the general default feed.
    static View ForTool(const ToolTable& table, int toolNo, bool overrideF, bool overrideS, double defaultFeed);

    // Empty when both fields' numbers (as their checks read them; none for a
    // text that is no number) are in range, else the message naming the range
    // the field must meet: feed 1 to 10000, speed minS to maxS.
    static std::string Check(std::optional<double> feed, std::optional<double> speed, double minS, double maxS);
};
