/*
 * Edits the segment picked in a list and passes the same selection to the preview. Select turns a
 * row into a layer and segment index, and the other methods look the segment up again through
 * Selected, which gives null when the indexes no longer fit. The segments belong to the processor,
 * which is held by reference and must outlive the editor.
 */
#include "import/SegmentEditor.h"

#include "foundation/NumberText.h"

#include <cmath>

SegmentEditor::SegmentEditor(PostProcessor& processor) : m_processor(processor)
{
    m_list.Fill(m_processor);
}

PostProcessor::tSegment* SegmentEditor::Selected()
{
    if (m_selectedRow < 0 || m_layer < 0 || m_layer >= static_cast<int>(m_processor.m_layers.size()))
        return nullptr;
    auto& segments = m_processor.m_layers[static_cast<std::size_t>(m_layer)].m_segments;
    if (m_segment < 0 || m_segment >= static_cast<int>(segments.size()))
        return nullptr;
    return &segments[static_cast<std::size_t>(m_segment)];
}

const PostProcessor::tSegment* SegmentEditor::Selected() const
{
    // The cast is sound because the other overload changes no member; the result is handed out as
    // const.
    return const_cast<SegmentEditor*>(this)->Selected();
}

bool SegmentEditor::Select(int row)
{
    m_selectedRow = row;
    if (!m_list.GetSegment(row, m_layer, m_segment)) {
        // Negative indexes make Selected return null, so the setters then do nothing although the
        // row number is kept.
        m_layer = m_segment = -1;
        return false;
    }
    return true;
}

bool SegmentEditor::SelectedEnabled() const
{
    const auto* s = Selected();
    return s != nullptr && s->m_enabled;
}

bool SegmentEditor::SelectedOwnValues() const
{
    const auto* s = Selected();
    return s != nullptr && s->m_ownValues;
}

void SegmentEditor::SetEnabled(bool on)
{
    if (auto* s = Selected())
        s->m_enabled = on;
}

std::array<std::string, 3> SegmentEditor::SetOwnValues(bool on)
{
    auto* s = Selected();
    if (s == nullptr)
        return {};
    s->m_ownValues = on;
    if (!on)
        return {};
    const auto& own = s->Own();
    // The first value follows the laser mode, as in SetPower, so the field shown is the one that
    // gets edited.
    const double power = m_processor.m_settings.m_laserMode ? own.m_power : own.m_zDepth;
    return {Utils::FormatNumber(power, 9, true), Utils::FormatNumber(own.m_feed, 9, true),
            Utils::IntToText(own.m_tool)};
}

void SegmentEditor::SetPower(double value)
{
    if (auto* s = Selected()) {
        auto& own = s->EditOwn();
        (m_processor.m_settings.m_laserMode ? own.m_power : own.m_zDepth) = value;
    }
}

void SegmentEditor::SetFeed(double value)
{
    if (auto* s = Selected())
        s->EditOwn().m_feed = value;
}

void SegmentEditor::SetTool(int tool)
{
    if (auto* s = Selected())
        s->EditOwn().m_tool = tool;
}

bool SegmentEditor::MoveToEnd()
{
    auto* s = Selected();
    if (s == nullptr)
        return false;
    // Copied before the original is disabled, so the copy keeps the earlier enabled state. The
    // selection stays on the original, whose index does not shift when a segment is appended.
    PostProcessor::tSegment copy = *s;
    s->m_enabled = false;
    // The vector may move its elements: s is not used after this.
    m_processor.m_layers[static_cast<std::size_t>(m_layer)].m_segments.push_back(std::move(copy));
    m_processor.InvalidateChainIndex();
    return true;
}

void SegmentEditor::Optimize()
{
    m_processor.OptimizeAllSegments();
    // The list was filled from the segments as they stood before, so it is filled again.
    m_list.Fill(m_processor);
}

void SegmentEditor::Render(int w, int h, PreviewSink& sink)
{
    m_preview.Render(m_processor, m_layer, m_segment, w, h, sink);
}
