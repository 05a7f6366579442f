#pragma once

#include <wx/window.h>

// A horizontal bar of a value out of a range, drawn in the window's
// foreground colour on its background: the toolkit's progress bar keeps its
// theme's colour whatever it is told, and the spindle load must turn red
// when it passes 100 %. GUI thread only.
class LoadBar : public wxWindow {
public:
    LoadBar(wxWindow* parent, int range, const wxSize& size);

    void SetValue(int value);
    int GetValue() const { return m_value; }
    int GetRange() const { return m_range; }
    // The bar repaints in its new colour.
    bool SetForegroundColour(const wxColour& colour) override;

private:
    void OnPaint(wxPaintEvent& event);

    int m_range;
    int m_value = 0;
};
