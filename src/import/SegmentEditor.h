#pragma once

#include "import/SegmentListModel.h"
#include "import/SegmentPreview.h"
#include "postprocessor/PostProcessor.h"

#include <array>
#include <string>

class PreviewSink;

// What the segment editor does to the post processor's segments, without the
// dialog: select a listed segment, switch it on or off, give it its own
// values, copy it to the end of its layer, optimise, and draw the preview.
// Every edit goes into the segment records at once.
class SegmentEditor {
public:
    explicit SegmentEditor(PostProcessor& processor);

    PostProcessor& Processor() { return m_processor; }
    SegmentListModel& List() { return m_list; }
    SegmentPreview& Preview() { return m_preview; }

    // Selects a row of the list; false when it names no segment.
    bool Select(int row);
    int SelectedRow() const { return m_selectedRow; }
    int SelectedLayer() const { return m_layer; }
    int SelectedSegment() const { return m_segment; }
    bool SelectedEnabled() const;
    bool SelectedOwnValues() const;

    // Each does nothing without a selected segment.
    void SetEnabled(bool on);
    // Switching own values on answers the texts of the power (or depth),
    // feed and tool fields; off answers empty texts.
    std::array<std::string, 3> SetOwnValues(bool on);
    // The numbers the fields' checks read.
    void SetPower(double value);
    void SetFeed(double value);
    void SetTool(int tool);
    // Appends a copy of the selected segment to its layer and switches the
    // selected one off; false without a selection.
    bool MoveToEnd();
    // Joins open segments end to end and fills the list again.
    void Optimize();

    void Render(int w, int h, PreviewSink& sink);

private:
    PostProcessor::tSegment* Selected();
    const PostProcessor::tSegment* Selected() const;

    PostProcessor& m_processor;
    SegmentListModel m_list;
    SegmentPreview m_preview;
    int m_selectedRow = -1;
    int m_layer = -1;
    int m_segment = -1;
};
