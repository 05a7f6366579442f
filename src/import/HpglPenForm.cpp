/*
 * Translates between a pen record and the fields shown for it. For uses the three source choices
 * to pick each value and whether it can be edited; ApplyTo writes the fields back, so values shown
 * from the globals end up in the pen too.
 */
#include "import/HpglPenForm.h"

#include "import/HpglPenCheck.h"

#include <cmath>
#include <limits>

HpglPenForm HpglPenForm::For(const HpglPen& pen, const HpglSettings& g)
{
    using C = HpglPenCheck;
    HpglPenForm f;
    f.active = pen.active;
    if (g.zSelection == C::FromPlot)
        f.zDepth = {pen.width, false};
    else if (g.zSelection == C::Global)
        f.zDepth = {g.zDepth, false};
    else
        f.zDepth = {pen.zDepth, true};

    if (g.feedSelection == C::Global) {
        f.feed = {g.feed, false};
        f.zFeed = {g.zFeed, false};
    } else {
        const bool perPen = g.feedSelection == C::PerPen;
        // A pen without a positive feed shows the global one: 0 with a global of 500 shows 500.
        f.feed = {pen.feed > 0 ? pen.feed : g.feed, perPen};
        f.zFeed = {pen.zFeed > 0 ? pen.zFeed : g.zFeed, perPen};
    }

    if (g.toolSelection == C::FromPlot) {
        f.tool = {static_cast<double>(pen.tool >= 1 ? pen.tool : g.tool), true};
        f.spindleSpeed = {pen.spindleSpeed > 0 ? pen.spindleSpeed : g.spindleSpeed, true};
        f.selectToolEnabled = true;
    } else {
        f.tool = {static_cast<double>(g.tool), false};
        f.spindleSpeed = {g.spindleSpeed, false};
    }
    return f;
}

void HpglPenForm::ApplyTo(HpglPen& pen) const
{
    pen.active = active;
    pen.zDepth = zDepth.value;
    const double t = std::trunc(tool.value);
    // 3.9 becomes 3. NaN and numbers an int cannot hold become 0, which HpglPenCheck::Run replaces
    // with the global tool for a used, active pen.
    pen.tool = std::fabs(t) < std::numeric_limits<int>::max() ? static_cast<int>(t) : 0;
    pen.feed = feed.value;
    pen.spindleSpeed = spindleSpeed.value;
    pen.zFeed = zFeed.value;
}
