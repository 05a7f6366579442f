/*
 * Turns the post processor's layers and segments into text rows for a list and leads a row back to
 * the segment it stands for. Fill copies what it shows, so after a change to the layers or
 * segments the rows are stale until it runs again. GetSegment answers from the indices stored with
 * the rows and does not look at the post processor.
 */
#include "import/SegmentListModel.h"

#include "foundation/NumberText.h"
#include "foundation/TextMark.h"
#include "postprocessor/PostProcessor.h"

SegmentListModel::Texts SegmentListModel::Headers(bool laserMode)
{
    return {TextMark("On"),
            TextMark("Layername"),
            TextMark("LayerNr."),
            TextMark("Segment"),
            laserMode ? TextMark("Power %") : TextMark("Z-depth"),
            TextMark("Feed")};
}

void SegmentListModel::Fill(const PostProcessor& processor)
{
    const bool laser = processor.m_settings.m_laserMode;
    m_headers = Headers(laser);
    m_rows.clear();
    for (std::size_t l = 0; l < processor.m_layers.size(); ++l) {
        const PostProcessor::tLayer& layer = processor.m_layers[l];
        if (!layer.m_params.m_enabled)
            continue;
        const std::string value = Utils::FormatNumber(
            laser ? static_cast<double>(processor.m_settings.m_laserPower) : layer.m_params.m_zDepth, 9, true);
        const std::string feed = Utils::FormatNumber(layer.m_params.m_xyFeed, 9, true);
        for (std::size_t s = 0; s < layer.m_segments.size(); ++s) {
            Row row;
            // Disabled layers are skipped, so a row number says nothing about the layer: with
            // layer 0 off, row 0 is segment 0 of layer 1. These indices are what GetSegment hands
            // back.
            row.layer = static_cast<int>(l);
            row.segment = static_cast<int>(s);
            row.texts = {Utils::IntToText(layer.m_segments[s].m_enabled ? 1 : 0),
                         layer.m_params.m_name,
                         Utils::IntToText(row.layer),
                         Utils::IntToText(row.segment),
                         value,
                         feed};
            m_rows.push_back(std::move(row));
        }
    }
}

// When the row is out of range, layer and segment keep the values the caller gave them.
bool SegmentListModel::GetSegment(int row, int& layer, int& segment) const
{
    if (row < 0 || row >= static_cast<int>(m_rows.size()))
        return false;
    layer = m_rows[static_cast<std::size_t>(row)].layer;
    segment = m_rows[static_cast<std::size_t>(row)].segment;
    return true;
}
