/*
 * Adapts the ProfileSink interface to a wxDC, so profile drawing code can work with plain numbers.
 */
#pragma once

#include "import/ProfileSink.h"

class wxDC;

// A profile drawing on a wx device context.
class WxDcProfileSink : public ProfileSink {
public:
    explicit WxDcProfileSink(wxDC& dc) : m_dc(dc) {}
    void Clear() override;
    void SetUserScale(double scale) override;
    void SetPen(unsigned char red, unsigned char green, unsigned char blue) override;
    void Line(int x1, int y1, int x2, int y2) override;
    void Arc(int x1, int y1, int x2, int y2, int xc, int yc) override;
    void Circle(int x, int y, int radius) override;

private:
    // Not owned; the device context must outlive this sink.
    wxDC& m_dc;
};
