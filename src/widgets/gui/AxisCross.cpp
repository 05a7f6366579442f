/*
 * Works out arrows and an axis cross from unit directions and paints them through a
 * wxGraphicsContext. Draw checks the quarter and hands Paint to OnWhite, which supplies a 32 x 32
 * bitmap and scales the finished picture. The numbers in Paint are fixed for that square, so
 * another size comes from scaling alone.
 */
#include "widgets/gui/AxisCross.h"

#include <wx/dcmemory.h>
#include <wx/graphics.h>

#include <cmath>
#include <memory>

namespace AxisCross {

void Arrow(wxGraphicsContext& gc, double cx, double cy, Dir d, double len, double width, const wxColour& colour)
{
    // The length of d is a divisor below, so d must not be the zero vector.
    const double n = std::hypot(d.x, d.y);
    const double ux = d.x / n, uy = d.y / n;
    const double px = -uy, py = ux; // perpendicular
    const double head = len * 0.45;
    const double tipX = cx + ux * len / 2, tipY = cy + uy * len / 2;
    const double baseX = tipX - ux * head, baseY = tipY - uy * head;
    gc.SetPen(wxPen(colour, static_cast<int>(width)));
    // The shaft stops at the base of the head, so a thick line cannot blunt the tip.
    gc.StrokeLine(cx - ux * len / 2, cy - uy * len / 2, baseX, baseY);
    wxGraphicsPath tip = gc.CreatePath();
    tip.MoveToPoint(tipX, tipY);
    tip.AddLineToPoint(baseX + px * head * 0.6, baseY + py * head * 0.6);
    tip.AddLineToPoint(baseX - px * head * 0.6, baseY - py * head * 0.6);
    tip.CloseSubpath();
    gc.SetPen(*wxTRANSPARENT_PEN);
    gc.SetBrush(wxBrush(colour));
    gc.FillPath(tip);
}

void Paint(wxGraphicsContext& gc, int quarter)
{
    const wxColour grey(0x90, 0x90, 0x90);
    const Dir xDirs[4] = {Right, Up, Left, Down};
    const Dir yDirs[4] = {Up, Left, Down, Right};
    const Dir xd = xDirs[quarter & 3], yd = yDirs[quarter & 3];
    // Origin in the corner opposite both arrows.
    const double ox = 16 - (xd.x + yd.x) * 9, oy = 16 - (xd.y + yd.y) * 9;
    // In quarter 0 the origin is (7, 25), so the X arrow is centred at (18, 25) and runs from x =
    // 7 to x = 29.
    Arrow(gc, ox + xd.x * 11, oy + xd.y * 11, xd, 22, 2, *wxBLACK);
    Arrow(gc, ox + yd.x * 11, oy + yd.y * 11, yd, 22, 2, grey);
    // Each letter beside its arrow's tip, on the inner side of the cross.
    auto letter = [&gc, ox, oy](const char* text, Dir along, Dir side, const wxColour& colour) {
        gc.SetFont(wxFont(wxFontInfo(7).Bold()), colour);
        double w = 0, h = 0;
        gc.GetTextExtent(text, &w, &h);
        gc.DrawText(text, ox + along.x * 19 + side.x * 8 - w / 2, oy + along.y * 19 + side.y * 8 - h / 2);
    };
    letter("X", xd, yd, *wxBLACK);
    letter("Y", yd, xd, grey);
}

wxBitmap OnWhite(const std::function<void(wxGraphicsContext&)>& paint, int size)
{
    wxBitmap bitmap(32, 32, 24);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    if (std::unique_ptr<wxGraphicsContext> gc{wxGraphicsContext::Create(dc)})
        paint(*gc);
    // The drawing has to be finished and the bitmap released from the DC before it is converted or
    // returned.
    dc.SelectObject(wxNullBitmap);
    if (size == 32 || size <= 0)
        return bitmap;
    return wxBitmap(bitmap.ConvertToImage().Scale(size, size, wxIMAGE_QUALITY_HIGH));
}

wxBitmap Draw(int quarter, int size)
{
    if (quarter < 0 || quarter > 3)
        return wxBitmap();
    return OnWhite([quarter](wxGraphicsContext& gc) { Paint(gc, quarter); }, size);
}

} // namespace AxisCross
