/*
 * Draws the vertical axis: the line at column orgx chosen by the alignment, then in one pass over
 * the ticks the marks or grid lines and the labels, and last the name. That pass records the
 * widest label, which the name's position depends on, so the name has to come after it.
 */
#include "widgets/gui/mpScaleY.h"

#include "widgets/PlotScale.h"
#include "widgets/gui/mpWindow.h"

#include <algorithm>

mpScaleY::mpScaleY(const wxString& name, int alignment, bool ticks) : m_alignment(alignment), m_ticks(ticks)
{
    MakeAxis(name);
}

void mpScaleY::Plot(wxDC& dc, mpWindow& window)
{
    if (!m_visible)
        return;
    const PlotView& v = window.View();
    const Bounds b = DrawBounds(window);
    const int w = v.GetScreenWidth(), h = v.GetScreenHeight();
    const PlotView::Margins& m = v.GetMargins();
    dc.SetPen(m_pen);
    dc.SetFont(m_font);
    int orgx = 0;
    switch (m_alignment) {
    case 0:
        orgx = m_drawOutsideMargins ? w - 60 : w - m.right;
        break;
    case 1:
        orgx = v.XToPixel(0);
        break;
    case 2:
        orgx = m_drawOutsideMargins ? 60 : m.left;
        break;
    case 4:
        orgx = 1;
        break;
    case 5:
        // The last pixel column; column w would lie just outside the window.
        orgx = w - 1;
        break;
    default:
        break;
    }
    dc.DrawLine(orgx, 0, orgx, h);

    const PlotScale::NumberFormat format = PlotScale::YNumberFormat(v.GetDesiredMinY(), v.GetDesiredMaxY());
    const std::vector<double> ticks = PlotScale::YTicks(v);
    // One label's height stands for all, since they share a font; without ticks it is 0 and goes
    // unused.
    const int lh = ticks.empty() ? 0 : dc.GetTextExtent(PlotScale::FormatNumber(ticks.front(), format)).y;
    // Starts far below any usual window, so the first label in bounds passes the distance test.
    int last = 65536, widest = 0;
    for (double n : ticks) {
        const int p = v.YToPixel(n);
        if (p < b.top || p > b.bottom)
            continue;
        if (m_ticks) {
            // On the left border ticks point right, into the window; elsewhere they point left.
            if (m_alignment == 4)
                dc.DrawLine(orgx, p, orgx + 4, p);
            else
                dc.DrawLine(orgx - 4, p, orgx, p);
        } else {
            if (m_alignment == 2 && !m_drawOutsideMargins)
                DrawDottedLine(dc, orgx - 4, p, b.right, p);
            else if (m_alignment == 0 && !m_drawOutsideMargins)
                DrawDottedLine(dc, b.left, p, orgx + 4, p);
            else
                DrawDottedLine(dc, 0, p, w, p);
        }
        const wxString text = PlotScale::FormatNumber(n, format);
        const wxSize t = dc.GetTextExtent(text);
        // Counts labels left out for lack of space too, so the name's place does not depend on
        // which ones are drawn.
        widest = std::max(widest, t.x);
        // Going up, a label only when it stands more than 32 pixels above the last.
        if (last - p + lh / 2 > 32) {
            const int x = (m_alignment == 4 || m_alignment == 0) ? orgx + 4 : orgx - t.x - 4;
            dc.DrawText(text, x, p - t.y / 2);
            last = p - lh / 2;
        }
    }

    const wxSize t = dc.GetTextExtent(m_name);
    switch (m_alignment) {
    case 0:
        // Turned by 90 degrees, the name takes up its height across the margin: height 12 and
        // labels 30 wide need more than 50 pixels.
        if (!m_drawOutsideMargins && m.right > t.y + widest + 8)
            dc.DrawRotatedText(m_name, orgx + widest + 6, (b.bottom - b.top + t.x) >> 1, 90);
        else
            dc.DrawText(m_name, orgx - t.x - 4, 4);
        break;
    case 2:
        if (!m_drawOutsideMargins && m.left > t.y + widest + 8) {
            dc.DrawRotatedText(m_name, orgx - widest - t.y - 6, (b.bottom - b.top + t.x) >> 1, 90);
            break;
        }
        // Too narrow a margin puts the name level, just right of the line, as for the axis through
        // x = 0.
        [[fallthrough]];
    case 1:
        dc.DrawText(m_name, orgx + 4, 4);
        break;
    case 4:
        // Labels start at column 5, so with a widest of 30 they end at 35 and the name starts at
        // 38.
        dc.DrawText(m_name, widest + 8, 4);
        break;
    case 5:
        // The labels end 4 pixels left of the line; the name ends 2 pixels left of the widest one.
        dc.DrawText(m_name, orgx - t.x - widest - 6, 4);
        break;
    default:
        break;
    }
}
