/*
 * Supplies the sign bitmaps, either read from an image file or painted onto a transparent image.
 * FromImagesFolder hands over to FromFolder, which tries the file and falls back to Draw. Draw
 * chooses the size, and PaintStatus paints with fixed coordinates that rely on that choice.
 * Nothing is cached: each call reads or paints anew.
 */
#include "widgets/gui/StatusPictures.h"

#include "foundation/Folders.h"

#include <wx/dcmemory.h>
#include <wx/filefn.h>
#include <wx/graphics.h>
#include <wx/image.h>
#include <wx/log.h>

#include <cmath>
#include <memory>

namespace {

using Picture = StatusPicture;

// InitAlpha makes the pixels opaque, so the loop has to clear them one by one; otherwise the
// corners around a round sign would show black.
wxImage Transparent(int size)
{
    wxImage image(size, size);
    image.InitAlpha();
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            image.SetAlpha(x, y, 0);
    return image;
}

// The circle spans 3 to 61, centred on 32. Half of the 2-pixel pen lies outside it, so the outline
// reaches from 2 to 62 and is not cut off at the edge of a 64-pixel image.
void Disc(wxGraphicsContext& gc, const wxColour& fill)
{
    gc.SetPen(wxPen(wxColour(40, 40, 40), 2));
    gc.SetBrush(wxBrush(fill));
    gc.DrawEllipse(3, 3, 58, 58);
}

// Centres the text on (32, 32), the middle of a 64-pixel image: a text 30 wide and 12 high starts
// at (17, 26).
void Label(wxGraphicsContext& gc, const wxString& text, int points, const wxColour& colour)
{
    gc.SetFont(wxFont(wxFontInfo(points).Bold()), colour);
    double w = 0, h = 0;
    gc.GetTextExtent(text, &w, &h);
    gc.DrawText(text, 32 - w / 2, 32 - h / 2);
}

// The points lie on a 32-unit grid scaled by k. Size 64 gives k = 2, with the tip at (32, 4) and
// pens 4 and 6 wide; size 32 gives k = 1 and pens 2 and 3 wide.
void StatusTriangle(wxGraphicsContext& gc, double size)
{
    const double k = size / 32.0;
    wxGraphicsPath t = gc.CreatePath();
    t.MoveToPoint(16 * k, 2 * k);
    t.AddLineToPoint(30 * k, 29 * k);
    t.AddLineToPoint(2 * k, 29 * k);
    t.CloseSubpath();
    gc.SetPen(wxPen(*wxBLACK, static_cast<int>(2 * k)));
    gc.SetBrush(wxBrush(wxColour(255, 220, 0)));
    gc.DrawPath(t);
    gc.SetPen(wxPen(wxColour(200, 0, 0), static_cast<int>(3 * k)));
    gc.StrokeLine(16 * k, 11 * k, 16 * k, 20 * k);
    gc.StrokeLine(16 * k, 23 * k, 16 * k, 26 * k);
}

// Later shapes cover earlier ones, so the ground comes first in each case. The coordinates are for
// a 64-pixel image; only Attention is drawn for 32.
void PaintStatus(wxGraphicsContext& gc, Picture picture)
{
    const wxColour white(*wxWHITE);
    switch (picture) {
    case Picture::Ready: {
        Disc(gc, wxColour(30, 160, 60));
        gc.SetPen(wxPen(white, 7));
        wxGraphicsPath tick = gc.CreatePath();
        tick.MoveToPoint(18, 33);
        tick.AddLineToPoint(28, 43);
        tick.AddLineToPoint(46, 22);
        gc.StrokePath(tick);
        break;
    }
    case Picture::EmergencyStop:
        gc.SetPen(wxPen(wxColour(40, 40, 40), 2));
        gc.SetBrush(wxBrush(wxColour(255, 210, 0)));
        // The outer circle spans 1 to 63 and the red one 12 to 52, which leaves a yellow ring 11
        // pixels wide.
        gc.DrawEllipse(1, 1, 62, 62);
        gc.SetBrush(wxBrush(wxColour(210, 0, 0)));
        gc.DrawEllipse(12, 12, 40, 40);
        Label(gc, "STOP", 8, white);
        break;
    case Picture::Disconnected:
        Disc(gc, wxColour(150, 150, 150));
        gc.SetPen(wxPen(white, 6));
        gc.StrokeLine(12, 32, 26, 32);
        gc.StrokeLine(38, 32, 52, 32);
        gc.SetPen(wxPen(wxColour(200, 0, 0), 4));
        gc.StrokeLine(28, 22, 36, 42);
        break;
    case Picture::Demo:
        Disc(gc, wxColour(40, 90, 200));
        Label(gc, "DEMO", 9, white);
        break;
    case Picture::Door:
        Disc(gc, wxColour(240, 140, 0));
        gc.SetPen(wxPen(white, 4));
        // Disc leaves its fill brush set; the transparent one lets the ground show inside the
        // door's outline.
        gc.SetBrush(*wxTRANSPARENT_BRUSH);
        gc.DrawRectangle(22, 14, 20, 36);
        gc.SetBrush(wxBrush(white));
        gc.DrawEllipse(35, 30, 4, 4);
        break;
    case Picture::Alarm:
        StatusTriangle(gc, 64);
        break;
    case Picture::SafetyCircuit:
        Disc(gc, wxColour(210, 0, 0));
        gc.SetPen(wxPen(white, 5));
        gc.SetBrush(*wxTRANSPARENT_BRUSH);
        // The two rings span 16 to 36 and 28 to 48, so they overlap by 8 pixels like links of a
        // chain.
        gc.DrawEllipse(16, 22, 20, 20);
        gc.DrawEllipse(28, 22, 20, 20);
        break;
    case Picture::Maintenance:
        Disc(gc, wxColour(255, 210, 0));
        gc.SetPen(wxPen(wxColour(40, 40, 40), 7));
        gc.StrokeLine(20, 44, 40, 24);
        gc.SetBrush(*wxTRANSPARENT_BRUSH);
        gc.SetPen(wxPen(wxColour(40, 40, 40), 5));
        gc.DrawEllipse(36, 14, 14, 14);
        break;
    case Picture::Handwheel:
        Disc(gc, wxColour(40, 90, 200));
        gc.SetPen(wxPen(white, 4));
        gc.SetBrush(*wxTRANSPARENT_BRUSH);
        gc.DrawEllipse(16, 16, 32, 32);
        gc.SetBrush(wxBrush(white));
        gc.DrawEllipse(38, 22, 6, 6);
        break;
    case Picture::Attention:
        StatusTriangle(gc, 32);
        break;
    case Picture::Empty:
        break;
    }
}

} // namespace

wxBitmap StatusPictures::Draw(StatusPicture picture)
{
    // Must agree with the coordinates in PaintStatus: a sign drawn for 64 pixels would be cut off
    // on a 32-pixel image.
    const int size = picture == Picture::Attention || picture == Picture::Empty ? 32 : 64;
    wxImage image = Transparent(size);
    // If no context can be created, the image stays transparent and is returned like that. The
    // context must be gone before the image is converted below, hence its narrow scope.
    if (picture != Picture::Empty)
        if (std::unique_ptr<wxGraphicsContext> gc{wxGraphicsContext::Create(image)})
            PaintStatus(*gc, picture); // drawn into the image when the context goes
    return wxBitmap(image);
}

wxBitmap StatusPictures::FromFolder(const std::string& folder, StatusPicture picture, bool* fromFile)
{
    const wxString path = wxString::FromUTF8(folder + StatusPictureFileName(picture));
    wxImage image;
    if (wxFileExists(path)) {
        // A damaged file falls back to the drawn sign, told by fromFile.
        wxLogNull quiet;
        // The format is found from the file's content, not from its extension.
        image.LoadFile(path, wxBITMAP_TYPE_ANY);
    }
    // A missing file leaves the image invalid just as a damaged one does, so both end in Draw. The
    // size is not checked: a file's picture is returned with its own dimensions.
    if (fromFile != nullptr)
        *fromFile = image.IsOk();
    return image.IsOk() ? wxBitmap(image) : Draw(picture);
}

wxBitmap StatusPictures::FromImagesFolder(StatusPicture picture)
{
    return FromFolder(Utils::GetImagesFolder(), picture);
}
