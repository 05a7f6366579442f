#include "import/LayerTable.h"

#include "foundation/NumberText.h"
#include "postprocessor/PostProcessor.h"

namespace LayerTable {

namespace {
std::string Number(double v)
{
    return Utils::FormatNumber(v, 9, true);
}
} // namespace

const std::vector<std::string>& Headings()
{
    static const std::vector<std::string> headings = {
        "used",         "Layername",       "Spindle speed",    "Tool no.",    "Mat. Top",    "Safe Z",
        "Z-depth (mm)", "Z-Feed (mm/min)", "XY-Feed (mm/min)", "Drill Cycle", "Drill depth", "Drill retract",
        "Drill peck",   "Drill Dwell",     "Drill Feed",       "Drill Tool"};
    return headings;
}

std::vector<std::vector<std::string>> Rows(const PostProcessor& pp)
{
    std::vector<std::vector<std::string>> rows;
    for (const auto& layer : pp.m_layers) {
        if (layer.m_segments.empty())
            continue;
        const auto& p = layer.m_params;
        rows.push_back({Utils::IntToText(p.m_enabled ? 1 : 0), p.m_name, Number(p.m_spindleSpeed),
                        Utils::IntToText(p.m_tool), Number(p.m_topOfMaterial), Number(p.m_zSafe), Number(p.m_zDepth),
                        Number(p.m_zFeed), Number(p.m_xyFeed), Utils::IntToText(p.m_drillCycle), Number(p.m_drillDepth),
                        Number(p.m_drillRetract), Number(p.m_drillPeck), Number(p.m_drillDwell), Number(p.m_drillFeed),
                        Utils::IntToText(p.m_drillTool)});
    }
    return rows;
}

} // namespace LayerTable
