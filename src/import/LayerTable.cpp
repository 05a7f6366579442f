/*
 * Turns the post processor's layers into rows of text for a list, with headings to match. Rows
 * fills its cells in the order in which Headings names them, so the two must change together,
 * along with Columns in the header. Both give 16 entries.
 */
#include "import/LayerTable.h"

#include "foundation/NumberText.h"
#include "foundation/TextMark.h"
#include "postprocessor/PostProcessor.h"

namespace LayerTable {

namespace {
std::string TableNumber(double v)
{
    return Utils::FormatNumber(v, 9, true);
}
} // namespace

const std::vector<std::string>& Headings()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::vector<std::string> headings = {
        TextMark("used"),         TextMark("Layername"),       TextMark("Spindle speed"),
        TextMark("Tool no."),     TextMark("Mat. Top"),        TextMark("Safe Z"),
        TextMark("Z-depth (mm)"), TextMark("Z-Feed (mm/min)"), TextMark("XY-Feed (mm/min)"),
        TextMark("Drill Cycle"),  TextMark("Drill depth"),     TextMark("Drill retract"),
        TextMark("Drill peck"),   TextMark("Drill Dwell"),     TextMark("Drill Feed"),
        TextMark("Drill Tool")};
    return headings;
}

std::vector<std::vector<std::string>> Rows(const PostProcessor& pp)
{
    std::vector<std::vector<std::string>> rows;
    for (const auto& layer : pp.m_layers) {
        // Skipped layers make row numbers differ from layer indexes: when layer 0 has no segments,
        // row 0 can be layer 1.
        if (layer.m_segments.empty())
            continue;
        const auto& p = layer.m_params;
        rows.push_back({Utils::IntToText(p.m_enabled ? 1 : 0), p.m_name, TableNumber(p.m_spindleSpeed),
                        Utils::IntToText(p.m_tool), TableNumber(p.m_topOfMaterial), TableNumber(p.m_zSafe),
                        TableNumber(p.m_zDepth), TableNumber(p.m_zFeed), TableNumber(p.m_xyFeed),
                        Utils::IntToText(p.m_drillCycle), TableNumber(p.m_drillDepth), TableNumber(p.m_drillRetract),
                        TableNumber(p.m_drillPeck), TableNumber(p.m_drillDwell), TableNumber(p.m_drillFeed),
                        Utils::IntToText(p.m_drillTool)});
    }
    return rows;
}

} // namespace LayerTable
