/*
 * Turns a tool of the table into the texts of the override dialog and checks the two numbers
 * entered there. Nothing is kept between calls, and the shown values and the limits in the
 * messages go through the same number format.
 */
#include "tools/ToolOverrideForm.h"

#include "foundation/FormatString.h"
#include "foundation/NumberText.h"
#include "foundation/TextMark.h"
#include "interpreter/TextCatalog.h"
#include "parameters/ToolTable.h"

namespace {

bool InRange(std::optional<double> v, double min, double max)
{
    // An empty optional fails too, so a text that is no number gets the range message. Both limits
    // are allowed values.
    return v && *v >= min && *v <= max;
}

std::string RangeMessage(const char* field, double min, double max)
{
    return FormatString(TextCatalog::Translate("%s must lie between %s and %s").c_str(),
                        TextCatalog::Translate(field).c_str(), Utils::FormatNumber(min, 9, true).c_str(),
                        Utils::FormatNumber(max, 9, true).c_str());
}

} // namespace

ToolOverrideForm::View ToolOverrideForm::ForTool(const ToolTable& table, int toolNo, bool overrideF, bool overrideS,
                                                 double defaultFeed)
{
    View v;
    ToolRecord tool;
    if (!table.GetTool(tool, toolNo, -1))
        return v;
    v.found = true;
    v.label = FormatString(TextCatalog::Translate("T%d %s").c_str(), toolNo, tool.name.c_str());
    v.overrideF = overrideF;
    v.overrideS = overrideS;
    v.speed = Utils::FormatNumber(tool.defaultS, 9, true);
    // A stored feed of 0.5 gives way to defaultFeed, while 1 is kept.
    v.feed = Utils::FormatNumber(tool.defaultF < 1 ? defaultFeed : tool.defaultF, 9, true);
    return v;
}

std::string ToolOverrideForm::Check(std::optional<double> feed, std::optional<double> speed, double minS, double maxS)
{
    // Feed is tested first, so with both fields out of range the speed message waits until the
    // feed is right.
    if (!InRange(feed, MinFeed, MaxFeed))
        return RangeMessage(TextMark("Feed rate"), MinFeed, MaxFeed);
    if (!InRange(speed, minS, maxS))
        return RangeMessage(TextMark("Speed"), minS, maxS);
    return {};
}
