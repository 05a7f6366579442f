/*
 * Settles the machining values of the used, active pens. Run first applies the chosen source for
 * depth, feed and tool, then puts the global value where a feed, tool or spindle speed is still
 * not positive, and appends a message for each such replacement to the caller's text.
 */
#include "import/HpglPenCheck.h"

#include "foundation/TextMark.h"
#include "interpreter/TextCatalog.h"

namespace {

void Report(std::string& messages, const char* what, int pen)
{
    messages += TextCatalog::Translate(what);
    messages += TextCatalog::Fill(TextCatalog::Translate(" Pen= %s"), {std::to_string(pen)}) + "\n";
}

} // namespace

bool HpglPenCheck::Run(std::vector<HpglPen>& pens, const HpglSettings& g, std::string& messages)
{
    bool substituted = false;
    for (HpglPen& pen : pens) {
        if (!pen.used || !pen.active)
            continue;
        // Any other choice keeps the depth the pen has. Depth gets no check of its sign, unlike
        // the values below.
        if (g.zSelection == FromPlot)
            pen.zDepth = pen.width;
        else if (g.zSelection == Global)
            pen.zDepth = g.zDepth;

        if (g.feedSelection == FromPlot) {
            pen.feed = pen.zFeed = pen.vs;
            // Both feeds take g.feed here, not g.zFeed. With a velocity of 0 and a global feed of
            // 500 both become 500, so the two checks below stay silent and one message is added.
            if (pen.vs <= 0) {
                pen.feed = pen.zFeed = g.feed;
                substituted = true;
                Report(messages, TextMark("Pen velocity is 0, changed to global value."), pen.number);
            }
        } else if (g.feedSelection == Global) {
            pen.feed = g.feed;
            pen.zFeed = g.zFeed;
        }
        if (pen.zFeed <= 0) {
            pen.zFeed = g.zFeed;
            substituted = true;
            Report(messages, TextMark("ZFeedrate is 0, changed to global value."), pen.number);
        }
        if (pen.feed <= 0) {
            pen.feed = g.feed;
            substituted = true;
            Report(messages, TextMark("Feedrate is 0, changed to global value."), pen.number);
        }

        // Other choices leave the pen's own tool and speed, which then only the checks below can
        // change.
        if (g.toolSelection == Global) {
            pen.tool = g.tool;
            pen.spindleSpeed = g.spindleSpeed;
        }
        if (pen.tool < 1) {
            pen.tool = g.tool;
            substituted = true;
            Report(messages, TextMark("Tool is not assigned, changed to global value."), pen.number);
        }
        if (pen.spindleSpeed <= 0) {
            pen.spindleSpeed = g.spindleSpeed;
            substituted = true;
            Report(messages, TextMark("Spindle Speed is 0, changed to global value."), pen.number);
        }
    }
    return !substituted;
}

bool HpglPenCheck::UsesPenSettings(const HpglSettings& s)
{
    // A single choice other than Global is enough.
    return s.zSelection != Global || s.feedSelection != Global || s.toolSelection != Global;
}
