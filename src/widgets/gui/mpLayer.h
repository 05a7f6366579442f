#pragma once

#include <wx/brush.h>
#include <wx/dc.h>
#include <wx/font.h>
#include <wx/pen.h>

#include <vector>

class mpWindow;

// One thing a plot window shows: knows its data bounds and draws itself
// through the window's view. A layer added to a window belongs to it.
class mpLayer : public wxObject {
public:
    enum Kind { KindUndefined = 0, KindAxis = 1, KindPlot = 2, KindInfo = 3 };

    mpLayer();
    ~mpLayer() override = default;

    // Whether the bounds count when the window fits its view.
    virtual bool HasBoundingBox() { return true; }
    virtual bool IsInfoLayer() { return false; }
    virtual double GetMinX() { return -1; }
    virtual double GetMaxX() { return 1; }
    virtual double GetMinY() { return -1; }
    virtual double GetMaxY() { return 1; }
    virtual void Plot(wxDC& dc, mpWindow& window) = 0;

    void SetPen(const wxPen& pen) { m_pen = pen; }
    void SetFont(const wxFont& font) { m_font = font; }
    void SetName(const wxString& name) { m_name = name; }
    wxString GetName() const { return m_name; }
    bool IsVisible() const { return m_visible; }
    void SetVisible(bool visible) { m_visible = visible; }
    void SetContinuity(bool continuous) { m_continuous = continuous; }
    void SetDrawOutsideMargins(bool outside) { m_drawOutsideMargins = outside; }
    void ShowName(bool show) { m_showName = show; }

protected:
    // The rectangle a layer may draw in: the whole window, or inside the margins.
    struct Bounds {
        int left, top, right, bottom;
    };
    Bounds DrawBounds(const mpWindow& window) const;
    // Name, small font, grey pen and kind of an axis layer.
    void MakeAxis(const wxString& name);
    // A grid line in the layer's pen made dotted; the pen is left solid.
    void DrawDottedLine(wxDC& dc, int x1, int y1, int x2, int y2);
    // A single pixel for a thin pen, a dot of the pen's width otherwise.
    void DrawDot(wxDC& dc, int x, int y) const;
    // The dots DrawDot would draw one by one, in one stroke where the DC allows.
    void DrawDots(wxDC& dc, const std::vector<wxPoint>& dots) const;
    // Connected lines through the points, in one stroke.
    static void DrawPolyline(wxDC& dc, const std::vector<wxPoint>& points);

    wxFont m_font;
    wxPen m_pen;
    wxString m_name;
    bool m_continuous = false;
    bool m_showName = true;
    bool m_drawOutsideMargins = true;
    int m_kind = KindUndefined;
    bool m_visible = true;
    // Kept between paints so drawing does not allocate.
    std::vector<wxPoint> m_points;
};
