#pragma once

#include "widgets/MeterGeometry.h"

#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/dcmemory.h>
#include <wx/font.h>
#include <wx/window.h>

#include <array>
#include <memory>

// A dial gauge: a coloured ring over an angle range, optional ticks with
// value labels, a needle and the value in the middle. Ring and ticks are
// drawn into a kept bitmap; each paint adds the needle on a copy and puts it
// on the screen in one step, so nothing flickers. Give it its final size.
class kwxAngularMeter : public wxWindow {
public:
    kwxAngularMeter(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size);
    ~kwxAngularMeter() override;

    // Moves the needle; values outside the range point beyond the scale.
    void SetValue(int value);
    // The setters below take effect at the next paint; the needle moves only
    // with the next SetValue.
    void SetRange(int min, int max);
    // A start above the end runs the scale the other way.
    void SetAngle(int start, int end);
    void SetNumTick(int count);
    void SetSectorColour(int index, const wxColour& colour);
    void SetDrawCurrent(bool show) { m_showValue = show; }

    int GetValue() const { return m_value; }
    // The needle angle in dial degrees (0 left, 90 up, 180 right).
    double GetNeedleAngle() const { return m_angleStart + m_needleAngle; }

private:
    MeterGeometry Geometry() const { return MeterGeometry(m_rangeMin, m_rangeMax, m_angleStart, m_angleEnd); }
    void OnPaint(wxPaintEvent& event);
    void RedrawBackground();
    void DrawSectors(wxDC& dc);
    wxPoint DialPoint(double distance, double angle) const;
    void DrawNeedle(wxDC& dc);
    void DrawTicks(wxDC& dc);

    int m_rangeMin = 0;
    int m_rangeMax = 220;
    int m_angleStart = -20;
    int m_angleEnd = 200;
    double m_needleAngle = 0;
    int m_tickCount = 0;
    int m_sectorCount = 1;
    int m_value = 0;
    bool m_showValue = true;
    std::array<wxColour, 10> m_sectorColours;
    std::unique_ptr<wxBitmap> m_backgroundBitmap;
    wxFont m_font;
    wxColour m_needleColour;
    wxColour m_innerColour;
    wxMemoryDC m_backgroundDC;
    bool m_backgroundDirty = false;
};
