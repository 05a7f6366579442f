/*
 * Turns pens into the text rows of the pen table. Headings and Cells are matched by position, and
 * ListedPens maps a row back to its pen.
 */
#include "import/HpglPenTable.h"

#include "foundation/NumberText.h"
#include "foundation/TextMark.h"

#include <cmath>
#include <limits>

namespace {

std::string PenNumber(double v)
{
    return Utils::FormatNumber(v, 9, true);
}

} // namespace

const std::array<const char*, HpglPenTable::Columns>& HpglPenTable::Headings()
{
    static const std::array<const char*, Columns> headings = {
        TextMark("Pen"),           TextMark("PW (mm)"),         TextMark("VS (mm/min)"),
        TextMark("Z-depth (mm)"),  TextMark("Spindle speed"),   TextMark("Tool no."),
        TextMark("Feed (mm/min)"), TextMark("Z-Feed (mm/min)"), TextMark("Active")};
    return headings;
}

std::array<std::string, HpglPenTable::Columns> HpglPenTable::Cells(const HpglPen& pen)
{
    // The feed is listed cut to a whole number (towards zero).
    const double feed = std::trunc(pen.feed);
    // The range is tested before the cast because converting a double that an int cannot hold is
    // undefined; such a feed, or NaN, is listed as 0.
    const int wholeFeed = std::fabs(feed) < std::numeric_limits<int>::max() ? static_cast<int>(feed) : 0;
    // Same order as Headings: a new column has to be added in both and counted in Columns.
    return {Utils::IntToText(pen.number), PenNumber(pen.width),        PenNumber(pen.vs),
            PenNumber(pen.zDepth),        PenNumber(pen.spindleSpeed), Utils::IntToText(pen.tool),
            Utils::IntToText(wholeFeed),  PenNumber(pen.zFeed),        Utils::IntToText(pen.active ? 1 : 0)};
}

std::vector<int> HpglPenTable::ListedPens(const std::vector<HpglPen>& pens)
{
    std::vector<int> rows;
    // Used flags of false, true, true give {1, 2}, so row 0 is pens[1].
    for (std::size_t i = 0; i < pens.size(); ++i)
        if (pens[i].used)
            rows.push_back(static_cast<int>(i));
    return rows;
}
