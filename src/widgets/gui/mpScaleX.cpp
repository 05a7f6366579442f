/*
 * Draws the horizontal axis in four steps: the line, the ticks or grid, the labels, then the name.
 * The alignment picks the line's row orgy, and the rest is placed relative to it. The tick pass
 * also measures the labels, because their largest width sets the label spacing and their height
 * keeps the name clear of them.
 */
#include "widgets/gui/mpScaleX.h"

#include "widgets/gui/mpWindow.h"

#include <algorithm>
#include <cmath>

mpScaleX::mpScaleX(const wxString& name, int alignment, bool ticks, PlotScale::LabelType labelType)
    : m_alignment(alignment), m_ticks(ticks), m_labelType(labelType)
{
    MakeAxis(name);
}

void mpScaleX::Plot(wxDC& dc, mpWindow& window)
{
    if (!m_visible)
        return;
    const PlotView& v = window.View();
    const Bounds b = DrawBounds(window);
    const int w = v.GetScreenWidth(), h = v.GetScreenHeight();
    const PlotView::Margins& m = v.GetMargins();
    dc.SetPen(m_pen);
    dc.SetFont(m_font);
    int orgy = 0;
    switch (m_alignment) {
    case 0:
        orgy = m_drawOutsideMargins ? 40 : m.top;
        break;
    case 1:
        orgy = v.YToPixel(0);
        break;
    case 2:
        orgy = m_drawOutsideMargins ? h - 40 : h - m.bottom;
        break;
    case 4:
        // The last pixel row; row h would lie just outside the window.
        orgy = h - 1;
        break;
    case 5:
        orgy = 1;
        break;
    default:
        break;
    }
    dc.DrawLine(0, orgy, w, orgy);

    const double sx = v.GetScaleX();
    const PlotScale::Step step = PlotScale::StepFor(sx);
    // The plot value at the right edge: origin 10, width 500 and 50 pixels per unit give 20.
    const double end = v.GetOriginX() + w / sx;
    const PlotScale::NumberFormat format = PlotScale::XNumberFormat(step.dig);
    auto label = [&](double n) { return wxString(PlotScale::Label(n, m_labelType, format, end)); };
    auto pixel = [&](double n) { return v.XToPixel(n); };

    int labelHeight = 0, widest = 0;
    for (double n : PlotScale::XTicks(v)) {
        const int p = pixel(n);
        if (p < b.left || p > b.right)
            continue;
        if (m_ticks) {
            // On the bottom border ticks point up, as there is no room below the line.
            dc.DrawLine(p, orgy, p, m_alignment == 4 ? orgy - 4 : orgy + 4);
        } else {
            // Inside the margins, a grid line runs from just beyond the axis to the opposite
            // margin; in the other cases it crosses the whole window.
            if (m_alignment == 2 && !m_drawOutsideMargins)
                DrawDottedLine(dc, p, orgy + 4, p, b.top);
            else if (m_alignment == 0 && !m_drawOutsideMargins)
                DrawDottedLine(dc, p, orgy - 4, p, b.bottom);
            else
                DrawDottedLine(dc, p, 0, p, h);
        }
        const wxSize t = dc.GetTextExtent(label(n));
        labelHeight = std::max(labelHeight, t.y);
        widest = std::max(widest, t.x);
    }
    // Labels stand at least 64 pixels apart; the loop is bounded like the ticks.
    const double labelStep = PlotScale::LabelStep(widest, sx, step.step);
    // The tick multiple at or left of the edge: origin 2.3 and step 0.5 give 2.0. A label left of
    // the bounds is skipped below.
    const double start = std::floor(v.GetOriginX() / step.step) * step.step;
    for (double n : PlotScale::Ticks(start, labelStep, end, PlotScale::MaxTicks(w))) {
        const int p = pixel(n);
        if (p < b.left || p > b.right)
            continue;
        const wxString text = label(n);
        const wxSize t = dc.GetTextExtent(text);
        // Centred on its tick, and above the line for top and bottom-border axes, where the space
        // below is the plot or the window's end.
        dc.DrawText(text, p - t.x / 2, (m_alignment == 4 || m_alignment == 0) ? orgy - t.y - 4 : orgy + 4);
    }

    const wxSize t = dc.GetTextExtent(m_name);
    switch (m_alignment) {
    case 0:
        // The name goes into the margin only if it fits beyond the labels: heights 12 and 10 need
        // a margin of more than 30. Otherwise it goes to the right end, on the plot's side of the
        // line.
        if (!m_drawOutsideMargins && m.top > t.y + labelHeight + 8)
            dc.DrawText(m_name, (b.right - b.left - t.x) >> 1, orgy - t.y - labelHeight - 6);
        else
            dc.DrawText(m_name, w - t.x - 4, orgy + 4);
        break;
    case 2:
        if (!m_drawOutsideMargins && m.bottom > t.y + labelHeight + 8) {
            dc.DrawText(m_name, (b.right - b.left - t.x) >> 1, orgy + labelHeight + 6);
            break;
        }
        // Too small a margin puts the name above the line, as for the axis through y = 0.
        [[fallthrough]];
    case 1:
        dc.DrawText(m_name, w - t.x - 4, orgy - t.y - 4);
        break;
    case 4:
        // The labels' upper edge is at orgy - 4 - labelHeight, so this leaves 4 pixels between
        // them and the name.
        dc.DrawText(m_name, w - t.x - 4, orgy - t.y - labelHeight - 8);
        break;
    case 5:
        dc.DrawText(m_name, w - t.x - 4, orgy + labelHeight + 6);
        break;
    default:
        break;
    }
}
