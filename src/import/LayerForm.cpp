/*
 * Copies a layer's machining values between the post processor's parameters and a plain form, and
 * maps the drill cycle number to a list position and back through one shared table.
 */
#include "import/LayerForm.h"

namespace {

// The position in this table is the choice, so cycle 83 is choice 2. Both lookups use a fixed
// length of 4, which must change with the table.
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
    f.tool = p.m_tool;
    f.zDepth = p.m_zDepth;
    f.topOfMaterial = p.m_topOfMaterial;
    f.zSafe = p.m_zSafe;
    f.spindle = p.m_spindleSpeed;
    f.xyFeed = p.m_xyFeed;
    f.zFeed = p.m_zFeed;
    if (!withDrill)
        return f;
    f.drillTool = p.m_drillTool;
    f.drillFeed = p.m_drillFeed;
    f.drillDepth = p.m_drillDepth;
    f.drillRetract = p.m_drillRetract;
    f.drillPeck = p.m_drillPeck;
    f.drillDwell = p.m_drillDwell;
    const int choice = CycleToChoice(p.m_drillCycle);
    // A cycle outside the table gives -1; the form then keeps choice 0 and never holds a negative
    // one.
    if (choice >= 0)
        f.cycleChoice = choice;
    return f;
}

void LayerForm::Into(PostProcessor::tLayerParams& p) const
{
    p.m_enabled = enabled;
    p.m_tool = tool;
    p.m_zDepth = zDepth;
    p.m_topOfMaterial = topOfMaterial;
    p.m_zSafe = zSafe;
    p.m_spindleSpeed = spindle;
    p.m_xyFeed = xyFeed;
    p.m_zFeed = zFeed;
    p.m_drillTool = drillTool;
    p.m_drillFeed = drillFeed;
    p.m_drillDepth = drillDepth;
    p.m_drillRetract = drillRetract;
    p.m_drillPeck = drillPeck;
    p.m_drillDwell = drillDwell;
    const int cycle = ChoiceToCycle(cycleChoice);
    // A choice outside 0 to 3 leaves the layer's cycle as it was.
    if (cycle >= 0)
        p.m_drillCycle = cycle;
}
