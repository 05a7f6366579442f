/*
 * Copies the import settings into the post processor, first the program-wide values and then layer
 * by layer through AssignLayer. In individual mode the layer values come from records in the
 * settings, found by layer name. StoreLayerSettings fills such a record and AssignLayer reads it
 * back field for field, so a value added to one must be added to the other.
 */
#include "import/DxfLayerAssignment.h"

#include "foundation/LogMessage.h"
#include "postprocessor/PostProcessor.h"

std::vector<std::string> DxfLayerAssignment::ApplySettings()
{
    const DXF_Settings& s = m_settings;
    auto& out = m_pp.m_settings;
    out.m_lineNumbers = s.withLN != 0;
    out.m_offsetMode = s.OffsetSel;
    out.m_zFeed = s.ZFeed;
    out.m_spindleSpeed = s.SpindelSpeed;
    out.m_xyFeed = s.Feedrate;
    out.m_constVelocity = s.CV != 0;
    out.m_topOfMaterial = s.TopMat;
    out.m_zSafe = s.ZG0;
    out.m_laserMode = s.Laser != 0;
    // The cast drops the fraction: 80.7 becomes 80.
    out.m_laserPower = static_cast<int>(s.LaserPower);
    out.m_progStart = s.Leadin;
    out.m_progEnd = s.Leadout;
    out.m_scale = s.ScaleValue;
    // The knife may come on from the drawing itself; the settings never turn it off.
    m_pp.SetTangentialMode(s.TangKnife != 0 || m_pp.IsTangentialMode());

    std::vector<std::string> unassigned;
    const int count = static_cast<int>(m_pp.m_layers.size());
    for (int i = 0; i < count; ++i) {
        // In global mode this succeeds for every layer, so the result stays empty.
        if (AssignLayer(i, s.Individual == 0))
            continue;
        auto& params = m_pp.m_layers[static_cast<std::size_t>(i)].m_params;
        // Only the flag changes; a failed AssignLayer has left the layer's other values as they
        // were.
        params.m_enabled = false;
        unassigned.push_back(params.m_name);
        LogMessage(LogImportFilter | LogVerbose, "DXF: layer %s has no stored values and is left out",
                   params.m_name.c_str());
    }
    return unassigned;
}

bool DxfLayerAssignment::AssignLayer(int index, bool useGlobal)
{
    if (index < 0 || index >= static_cast<int>(m_pp.m_layers.size()))
        return false;
    auto& layer = m_pp.m_layers[static_cast<std::size_t>(index)];
    // Work goes on in a copy that is written back only on success. Fields not set below, such as
    // the name and in global mode the enabled flag, keep their values.
    PostProcessor::tLayerParams p = layer.m_params;
    const DXF_Settings& s = m_settings;
    if (useGlobal) {
        p.m_spindleSpeed = s.SpindelSpeed;
        p.m_tool = s.Tool;
        p.m_zDepth = s.ZTiefe;
        p.m_topOfMaterial = s.TopMat;
        p.m_zSafe = s.ZG0;
        p.m_zFeed = s.ZFeed;
        p.m_xyFeed = s.Feedrate;
        p.m_drillDepth = s.DrillDepth;
        p.m_drillRetract = s.DrillR;
        p.m_drillDwell = s.DrillP;
        p.m_drillPeck = s.DrillQ;
        p.m_drillCycle = s.DrillCycle;
        p.m_drillToPointZ = false;
        p.m_drillFeed = s.DrillFeed;
        p.m_drillTool = s.DrillTool;
        layer.m_params = p;
        return true;
    }
    // Without segments the layer counts as assigned and keeps its values; no record is looked up
    // or touched.
    if (layer.m_segments.empty())
        return true;
    const int r = m_settings.FindLayer(p.m_name);
    if (r < 0)
        return false;
    const DXF_Settings::tLayerRecord& rec = m_settings.m_layers[static_cast<std::size_t>(r)];
    // A layer remembered as off is switched off here yet still counts as assigned, so
    // ApplySettings does not name it as left out.
    p.m_enabled = rec.used;
    p.m_spindleSpeed = rec.Spindle;
    p.m_tool = rec.Tool;
    p.m_zDepth = rec.ZValue;
    p.m_topOfMaterial = rec.MATTOP;
    p.m_zSafe = rec.G0Z;
    p.m_zFeed = rec.ZFeed;
    p.m_xyFeed = rec.XYFeed;
    p.m_drillDepth = rec.drillZ;
    p.m_drillRetract = rec.drillR;
    p.m_drillDwell = rec.drillP;
    p.m_drillPeck = rec.drillQ;
    p.m_drillCycle = rec.Cycle;
    p.m_drillFeed = rec.drillFeed;
    p.m_drillTool = rec.Drill;
    p.m_drillToPointZ = false;
    // Reading a record touches it just as storing does, so use counts as well as change when the
    // oldest is sought.
    m_settings.Touch(r);
    layer.m_params = p;
    return true;
}

void DxfLayerAssignment::StoreLayerSettings(int index)
{
    // The index must be in range; unlike AssignLayer, this does not check it.
    const PostProcessor::tLayerParams& p = m_pp.m_layers[static_cast<std::size_t>(index)].m_params;
    int r = m_settings.FindLayer(p.m_name);
    if (r < 0) {
        // The oldest record's former name is forgotten here, and its values are all overwritten
        // below. Without the new name FindLayer could not find the record again.
        r = m_settings.FindOldestLayer();
        m_settings.m_layers[static_cast<std::size_t>(r)].Name = p.m_name;
    }
    DXF_Settings::tLayerRecord& rec = m_settings.m_layers[static_cast<std::size_t>(r)];
    // Storing the flag also for a disabled layer is what keeps an operator's choice to leave it
    // out.
    rec.used = p.m_enabled;
    rec.Spindle = p.m_spindleSpeed;
    rec.Tool = p.m_tool;
    rec.ZValue = p.m_zDepth;
    rec.MATTOP = p.m_topOfMaterial;
    rec.G0Z = p.m_zSafe;
    rec.ZFeed = p.m_zFeed;
    rec.XYFeed = p.m_xyFeed;
    rec.drillZ = p.m_drillDepth;
    rec.drillR = p.m_drillRetract;
    rec.drillP = p.m_drillDwell;
    rec.drillQ = p.m_drillPeck;
    rec.Cycle = p.m_drillCycle;
    rec.drillFeed = p.m_drillFeed;
    rec.Drill = p.m_drillTool;
    m_settings.Touch(r);
}
