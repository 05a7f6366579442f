/*
 * Moves the plot import's settings and per-pen values between memory and a parameter file. Four
 * tables pair a key with a member of HpglSettings, and Load and Save walk the same tables, so a
 * setting is read back under the key it was written with. Load reads the globals before the pens
 * because a pen without a stored value falls back to them. Save goes through the same keys and
 * returns the result of the final write.
 */
#include "import/HpglConfig.h"

#include "import/SettingKey.h"

#include "parameters/ParaFile.h"
#include "parameters/Parameters.h"

#include <cmath>
#include <limits>

namespace {

using IntKey = SettingKey<HpglSettings, int>;
using BoolKey = SettingKey<HpglSettings, bool>;
using DoubleKey = SettingKey<HpglSettings, double>;

// A new stored setting goes into the table of its type; Load and Save then both handle it.
const IntKey Choices[] = {{"HPGL_ZSel", &HpglSettings::zSelection},
                          {"HPGL_FeedSel", &HpglSettings::feedSelection},
                          {"HPGL_ToolSel", &HpglSettings::toolSelection},
                          {"HPGL_OffsetSel", &HpglSettings::zeroOffset}};
const BoolKey Switches[] = {{"HPGL_Corel", &HpglSettings::corel},
                            {"HPGL_metric", &HpglSettings::metric},
                            {"HPGL_withln", &HpglSettings::lineNumbers},
                            {"HPGL_constVel", &HpglSettings::constantVelocity}};
const DoubleKey Globals[] = {{"HPGL_ZTiefe", &HpglSettings::zDepth},
                             {"HPGL_ZFeed", &HpglSettings::zFeed},
                             {"HPGL_SpindelSpeed", &HpglSettings::spindleSpeed},
                             {"HPGL_Feedrate", &HpglSettings::feed}};
const DoubleKey ZValues[] = {{"HPGL_TopMat", &HpglSettings::topOfMaterial}, {"HPGL_ZG0", &HpglSettings::safeZ}};

// The pen table lists the feed cut to a whole number and saves that text.
double ListedFeed(double feed)
{
    const double t = std::trunc(feed);
    // 1234.9 becomes 1234. The negated test also turns NaN into 0, as it does an infinity or
    // anything from 2147483647 up in magnitude; HpglPenTable::Cells uses the same limit.
    if (!(std::fabs(t) < std::numeric_limits<int>::max()))
        return 0;
    return t;
}

} // namespace

HpglSettings HpglConfig::Defaults()
{
    HpglSettings s;
    // 1 selects the global value for the first three (HpglPenCheck::Global) and the lower left
    // corner for the offset (HpglSettings::OffsetLowerLeft).
    s.zSelection = s.feedSelection = s.toolSelection = s.zeroOffset = 1;
    s.corel = s.constantVelocity = s.lineNumbers = true;
    s.metric = false;
    s.zDepth = -1.0;
    s.feed = 500.0;
    s.zFeed = 500.0;
    s.spindleSpeed = 10000;
    s.tool = 1;
    s.topOfMaterial = 0.0;
    s.safeZ = 10.0;
    return s;
}

void HpglConfig::Load(ParaFile& file, HpglSettings& s, std::vector<HpglPen>& pens)
{
    for (const auto& k : Choices)
        Parameters::GetInt(file, k.key, s.*k.value);
    for (const auto& k : Switches) {
        // A switch is stored as a number, so it is read into a local first; a failed read leaves
        // the bool as it was.
        int32_t v = 0;
        if (Parameters::GetInt(file, k.key, v))
            s.*k.value = v != 0;
    }
    for (const auto& k : Globals)
        Parameters::GetDouble(file, k.key, s.*k.value);
    Parameters::GetInt(file, "HPGL_Tool", s.tool);
    for (const auto& k : ZValues)
        Parameters::GetDouble(file, k.key, s.*k.value);

    for (HpglPen& pen : pens) {
        if (!pen.used)
            continue;
        // Values are looked up by the pen's own number, not by its place in the list.
        const int n = pen.number;
        const auto value = [&](const char* key, double fallback) {
            double v = 0;
            return Parameters::GetIndexedDouble(file, key, n, v) ? v : fallback;
        };
        pen.zDepth = value("HPGL_ZValue", s.zDepth);
        pen.feed = value("HPGL_Speed", s.feed);
        pen.spindleSpeed = value("HPGL_SSpeed", s.spindleSpeed);
        pen.zFeed = value("HPGL_ZFeed", s.zFeed);
        // There is no global to fall back to, so a missing value becomes 0.
        pen.vs = value("HPGL_VS", 0);
        int32_t i = 0;
        pen.tool = Parameters::GetIndexedInt(file, "HPGL_AssTool", n, i) ? i : s.tool;
        // i may still hold the tool read above, so it counts only when this read succeeds; a pen
        // without an entry is active.
        pen.active = Parameters::GetIndexedInt(file, "HPGL_PenActive", n, i) ? i != 0 : true;
    }
}

bool HpglConfig::Save(ParaFile& file, const HpglSettings& s, const std::vector<HpglPen>& pens)
{
    for (const auto& k : Choices)
        Parameters::SetInt(file, k.key, s.*k.value);
    for (const auto& k : Switches)
        Parameters::SetInt(file, k.key, s.*k.value ? 1 : 0);
    for (const auto& k : Globals)
        Parameters::SetDouble(file, k.key, s.*k.value);
    Parameters::SetInt(file, "HPGL_Tool", s.tool);
    for (const auto& k : ZValues)
        Parameters::SetDouble(file, k.key, s.*k.value);

    for (const HpglPen& pen : pens) {
        if (!pen.used)
            continue;
        const int n = pen.number;
        // Of the pen values only the feed is cut: 1234.9 is stored as 1234, and the next Load
        // returns that.
        Parameters::SetIndexedDouble(file, "HPGL_Speed", n, ListedFeed(pen.feed));
        Parameters::SetIndexedDouble(file, "HPGL_ZFeed", n, pen.zFeed);
        Parameters::SetIndexedDouble(file, "HPGL_ZValue", n, pen.zDepth);
        Parameters::SetIndexedDouble(file, "HPGL_SSpeed", n, pen.spindleSpeed);
        Parameters::SetIndexedInt(file, "HPGL_AssTool", n, pen.tool);
        Parameters::SetIndexedInt(file, "HPGL_PenActive", n, pen.active ? 1 : 0);
        Parameters::SetIndexedDouble(file, "HPGL_VS", n, pen.vs);
    }
    return file.Write();
}
