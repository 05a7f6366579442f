#include "postprocessor/PostProcessor.h"

#include "foundation/Error_t.h"
#include "foundation/LogMessage.h"
#include "postprocessor/NcFileOutput.h"
#include "postprocessor/NcProgramWriter.h"

#include <algorithm>

namespace {

void ScalePoint(PostProcessor::tPoint& p, double s)
{
    p.x *= s;
    p.y *= s;
    p.z *= s;
}

} // namespace

bool PostProcessor::WriteNcFile(const std::string& sourcePath, bool append, long firstLine, const WriteReport& report)
{
    m_writeError.clear();
    m_toolErrors.clear();
    // Without geometry the extents are empty and every height would be unbounded.
    if (!HasGeometry()) {
        m_writeError = Translate("Nothing to cut in this drawing.");
        return false;
    }
    CalcExtents();
    m_settings.m_comments = true;
    // The writer works on a scaled copy, so that a second write does not
    // scale again; drill points scale with the contours. The CAM modes'
    // writer switches off layers it has no tool for, also on a copy. Else
    // it reads the geometry itself: a copy would double a large drawing.
    XyzVector offset = m_zeroOffset;
    const bool scaling = !m_smartWopMode && !m_smartWopMultiTool;
    const double s = m_settings.m_scale;
    std::vector<tLayer> copy;
    if (!scaling || s != 1.0)
        copy = m_layers;
    std::vector<tLayer>& layers = copy.empty() ? m_layers : copy;
    if (scaling && s != 1.0) {
        for (tLayer& layer : layers) {
            for (tSegment& seg : layer.m_segments)
                seg.m_elements.Transform([s](tElement& e) {
                    e.m_radius *= s;
                    ScalePoint(e.m_centre, s);
                    ScalePoint(e.m_start, s);
                    ScalePoint(e.m_end, s);
                });
            for (tDrillPoint& p : layer.m_points) {
                p.x *= s;
                p.y *= s;
                p.z *= s;
            }
        }
        offset *= s;
    }
    double highest = 0;
    for (const tLayer& layer : layers)
        highest = std::max(highest, layer.m_params.m_topOfMaterial);
    m_settings.m_maxTopOfMaterial = highest;
    m_writerState.Reset();

    NcProgramWriter writer(*this, layers, offset, firstLine);
    writer.m_highestTop = highest;
    // The program goes to its file as it is written; it stays only when all
    // of it fits the Z travel and was written whole.
    NcFileStream file(ProgramPath(sourcePath), append);
    std::size_t lines = 0;
    std::string outside;
    const auto put = [&](const std::string& text) {
        if (!outside.empty())
            return;
        if (!m_settings.m_zTravel) {
            file.Put(text);
            return;
        }
        outside = NcTravelCheck::CheckZ(text, m_settings.m_zTravel, lines);
        lines += static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
        if (outside.empty())
            file.Put(text);
    };
    // Small enough to fit the room the freed join index leaves behind.
    writer.SpillTo(put, std::size_t{1} << 18);
    writer.ReportTo(report);
    try {
        put(writer.Write(sourcePath, append));
    } catch (const Error_t& e) {
        m_writeError = e.GetText();
        return false;
    }
    if (!outside.empty()) {
        m_writeError = std::move(outside);
        return false;
    }
    for (int l : writer.FailedLayers()) {
        m_layers[l].m_params.m_enabled = false;
        m_toolErrors.push_back(m_layers[l].m_params.m_name);
    }
    if (!file.Commit(m_writeError)) {
        LogMessage(LogImportFilter | LogDebug, "PP:: Could not write NC File: %s", m_writeError.c_str());
        return false;
    }
    return true;
}
