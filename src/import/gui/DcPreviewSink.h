#pragma once

#include "import/PreviewSink.h"

class wxDC;

// The segment preview drawn on a device context: outlines only.
class DcPreviewSink : public PreviewSink {
public:
    explicit DcPreviewSink(wxDC& dc);
    void Clear() override;
    void SetUserScale(double scale) override;
    void SetPen(uint8_t red, uint8_t green, uint8_t blue) override;
    void Line(int x1, int y1, int x2, int y2) override;
    void Arc(int x1, int y1, int x2, int y2, int cx, int cy) override;
    void Circle(int cx, int cy, int radius) override;

private:
    wxDC& m_dc;
};
