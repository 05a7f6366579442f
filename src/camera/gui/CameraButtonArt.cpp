/*
 * Paints the button pictures into memory bitmaps. Each drawing starts from a white bitmap selected
 * into the caller's device context, draws on it and deselects it before handing it back. An arrow
 * is laid out once, pointing up, and its points are turned for the other directions.
 */
#include "camera/gui/CameraButtonArt.h"

#include "foundation/Folders.h"

#include <wx/dcmemory.h>
#include <wx/filename.h>
#include <wx/image.h>

namespace {

constexpr int Size = 32;
const wxColour DarkGrey(0x19, 0x19, 0x19);

// Returns with the bitmap still selected into dc, so the caller can draw at once and has to select
// wxNullBitmap before giving it away.
wxBitmap Blank(wxMemoryDC& dc)
{
    wxBitmap bitmap(Size, Size, 24);
    dc.SelectObject(bitmap);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    return bitmap;
}

} // namespace

wxBitmap CameraButtonArt::ArrowPicture(Arrow direction, int sign)
{
    wxMemoryDC dc;
    wxBitmap bitmap = Blank(dc);
    dc.SetPen(wxPen(DarkGrey));
    dc.SetBrush(wxBrush(DarkGrey));
    // Pointing up, then turned: head triangle and shaft.
    wxPoint head[3] = {{16, 3}, {5, 15}, {27, 15}};
    wxRect shaft(12, 15, 8, 14);
    // The tip at (16, 3) becomes (16, 28) for Down, (3, 16) for Left and (28, 16) for Right.
    auto turn = [direction](wxPoint p) {
        switch (direction) {
        case Arrow::Down:
            return wxPoint(p.x, Size - 1 - p.y);
        case Arrow::Left:
            return wxPoint(p.y, p.x);
        case Arrow::Right:
            return wxPoint(Size - 1 - p.y, p.x);
        default:
            return p;
        }
    };
    for (wxPoint& p : head)
        p = turn(p);
    dc.DrawPolygon(3, head);
    const wxPoint a = turn(shaft.GetTopLeft());
    const wxPoint b = turn(shaft.GetBottomRight());
    // Turning can swap the corners, as Down gives (12, 16) and (19, 3); wxRect puts them in order.
    dc.DrawRectangle(wxRect(a, b));
    if (sign != 0) {
        dc.SetPen(*wxBLACK_PEN);
        dc.SetBrush(*wxBLACK_BRUSH);
        // Down has its head at the bottom, so its mark moves up beside the shaft.
        const int y = direction == Arrow::Down ? 8 : 24;
        dc.DrawRectangle(22, y - 1, 9, 3);
        if (sign > 0)
            dc.DrawRectangle(25, y - 4, 3, 9);
    }
    dc.SelectObject(wxNullBitmap);
    return bitmap;
}

wxBitmap CameraButtonArt::ResetPicture()
{
    const wxString path = wxString::FromUTF8(Utils::GetImagesFolder() + "resetcam.png");
    if (wxFileName::FileExists(path)) {
        wxImage image;
        if (image.LoadFile(path, wxBITMAP_TYPE_ANY) && image.IsOk())
            return wxBitmap(image);
    }
    // The crosshair in a circle, as the picture file shows it.
    wxMemoryDC dc;
    wxBitmap bitmap = Blank(dc);
    dc.SetPen(wxPen(DarkGrey, 2));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawCircle(16, 16, 10);
    dc.DrawLine(16, 2, 16, 30);
    dc.DrawLine(2, 16, 30, 16);
    dc.SelectObject(wxNullBitmap);
    return bitmap;
}
