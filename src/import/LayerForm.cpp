#include "import/LayerForm.h"

#include "foundation/NumberText.h"

namespace {

std::string LayerNumber(double v)
{
    return Utils::FormatNumber(v, 9, true);
}

constexpr int Cycles[] = {81, 82, 83, 0};

} // namespace

int LayerForm::CycleToChoice(int cycle)
{
    for (int i = 0; i < 4; ++i)
        if (Cycles[i] == cycle)
            return i;
    return -1;
}

int LayerForm::ChoiceToCycle(int choice)
{
    return choice >= 0 && choice < 4 ? Cycles[choice] : -1;
}

LayerForm LayerForm::From(const PostProcessor::tLayerParams& p, bool withDrill)
{
    LayerForm f;
    f.enabled = p.m_enabled;
    f.tool = Utils::IntToText(p.m_tool);
    f.zDepth = LayerNumber(p.m_zDepth);
    f.topOfMaterial = LayerNumber(p.m_topOfMaterial);
    f.zSafe = LayerNumber(p.m_zSafe);
    f.spindle = LayerNumber(p.m_spindleSpeed);
    f.xyFeed = LayerNumber(p.m_xyFeed);
    f.zFeed = LayerNumber(p.m_zFeed);
    if (!withDrill)
        return f;
    f.drillTool = Utils::IntToText(p.m_drillTool);
    f.drillFeed = LayerNumber(p.m_drillFeed);
    f.drillDepth = LayerNumber(p.m_drillDepth);
    f.drillRetract = LayerNumber(p.m_drillRetract);
    f.drillPeck = LayerNumber(p.m_drillPeck);
    f.drillDwell = LayerNumber(p.m_drillDwell);
    const int choice = CycleToChoice(p.m_drillCycle);
    if (choice >= 0)
        f.cycleChoice = choice;
    return f;
}

void LayerForm::Into(PostProcessor::tLayerParams& p) const
{
    using Utils::TextToDouble;
    p.m_enabled = enabled;
    p.m_tool = Utils::TextToInt(tool);
    p.m_zDepth = TextToDouble(zDepth);
    p.m_topOfMaterial = TextToDouble(topOfMaterial);
    p.m_zSafe = TextToDouble(zSafe);
    p.m_spindleSpeed = TextToDouble(spindle);
    p.m_xyFeed = TextToDouble(xyFeed);
    p.m_zFeed = TextToDouble(zFeed);
    p.m_drillTool = Utils::TextToInt(drillTool);
    p.m_drillFeed = TextToDouble(drillFeed);
    p.m_drillDepth = TextToDouble(drillDepth);
    p.m_drillRetract = TextToDouble(drillRetract);
    p.m_drillPeck = TextToDouble(drillPeck);
    p.m_drillDwell = TextToDouble(drillDwell);
    const int cycle = ChoiceToCycle(cycleChoice);
    if (cycle >= 0)
        p.m_drillCycle = cycle;
}
