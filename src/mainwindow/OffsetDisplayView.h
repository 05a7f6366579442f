#pragma once

// Where the main window shows the active work offset: the offset choices of
// every page and the colouring of the coordinate read-outs.
class OffsetDisplayView {
public:
    virtual ~OffsetDisplayView() = default;
    // Row 0 is G53, rows 1..6 are G54..G59.
    virtual void SelectOffsetRow(int row) = 0;
    // 0 machine coordinates, 1 work offset, 2 transformed.
    virtual void SetOffsetState(int state) = 0;
};
