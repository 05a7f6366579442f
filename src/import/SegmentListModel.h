#pragma once

#include <array>
#include <string>
#include <vector>

class PostProcessor;

// The rows of the segment editor's list: every segment of every enabled
// layer, switched on or off, with its layer's depth (or the laser power) and feed.
class SegmentListModel {
public:
    static constexpr int Columns = 6;
    using Texts = std::array<std::string, Columns>;
    struct Row {
        Texts texts;
        int layer = 0;
        int segment = 0;
    };

    static Texts Headers(bool laserMode);
    static std::array<int, Columns> Widths() { return {20, 100, 30, 30, 50, 50}; }

    // Rebuilds the rows from the post processor's present layers and segments.
    void Fill(const PostProcessor& processor);
    const std::vector<Row>& Rows() const { return m_rows; }
    const Texts& HeaderTexts() const { return m_headers; }
    // The layer and segment of a row; false for a row that is not listed.
    bool GetSegment(int row, int& layer, int& segment) const;

private:
    std::vector<Row> m_rows;
    Texts m_headers = Headers(false);
};
