/*
 * Draws the jog field's pictures from lines and filled shapes and puts them on the buttons. Draw
 * checks the index and hands Paint to AxisCross::OnWhite, which supplies the graphics context.
 * Paint picks the shape by comparing the index with ranges of the Index enum, so the enum's order
 * is part of the logic. OfButton maps a window name to an index, while ShowOrientation takes its
 * indices from JogArrows and sets new bitmaps on the X and Y buttons and the centre. The shapes
 * use a 32 x 32 square with y growing downwards.
 */
#include "mainwindow/gui/JogPictures.h"

#include "mainwindow/JogArrows.h"
#include "widgets/gui/AxisCross.h"

#include <wx/bmpbuttn.h>
#include <wx/brush.h>
#include <wx/graphics.h>
#include <wx/pen.h>
#include <wx/statbmp.h>

#include <cmath>
#include <utility>

namespace {

const wxColour Ink(0x19, 0x19, 0x19);
constexpr double Pi = 3.14159265358979323846;

using AxisCross::Arrow;
using AxisCross::Dir;
using AxisCross::Down;
using AxisCross::Left;
using AxisCross::Right;
using AxisCross::Up;

// Three quarters of a circle ending in a head; counter-clockwise on screen when ccw.
void Turn(wxGraphicsContext& gc, double cx, double cy, double r, bool ccw)
{
    // Both turns start at the top (-90 degrees) and run 270 degrees: ccw ends at -360, on the
    // right, and clockwise at 180, on the left.
    const double start = -Pi / 2, sweep = 1.5 * Pi;
    // Screen angles grow clockwise (y down).
    const double end = ccw ? start - sweep : start + sweep;
    gc.SetPen(wxPen(Ink, 3));
    gc.SetBrush(*wxTRANSPARENT_BRUSH);
    wxGraphicsPath arc = gc.CreatePath();
    // The arc is always added clockwise, so for ccw its ends are swapped: -360 to -90 covers the
    // same three quarters.
    arc.AddArc(cx, cy, r, ccw ? end : start, ccw ? start : end, true);
    gc.StrokePath(arc);
    // The head points along the direction of travel at the end of the arc.
    const double ex = cx + r * std::cos(end), ey = cy + r * std::sin(end);
    // (ax, ay) is the unit tangent at the end, with s turning it to the sense of travel. Both
    // turns get (0, -1) here, so both heads point up.
    const double s = ccw ? 1.0 : -1.0;
    const double ax = s * std::sin(end), ay = -s * std::cos(end);
    const double head = r * 0.55;
    wxGraphicsPath tip = gc.CreatePath();
    // For r = 10 around (16, 16) and ccw, head is 5.5 and the arc ends at (26, 16): the point is
    // at (26, 10.5), the base corners at x 21.6 and 30.4, y 17.65.
    tip.MoveToPoint(ex + ax * head, ey + ay * head);
    tip.AddLineToPoint(ex - ax * head * 0.3 - ay * head * 0.8, ey - ay * head * 0.3 + ax * head * 0.8);
    tip.AddLineToPoint(ex - ax * head * 0.3 + ay * head * 0.8, ey - ay * head * 0.3 - ax * head * 0.8);
    tip.CloseSubpath();
    gc.SetPen(*wxTRANSPARENT_PEN);
    gc.SetBrush(wxBrush(Ink));
    gc.FillPath(tip);
}

// Sets its own pen, because Turn leaves a transparent one behind and the strokes would not show.
void Sign(wxGraphicsContext& gc, bool plus)
{
    // Lower right corner, clear of the arrow's head.
    gc.SetPen(wxPen(Ink, 3));
    gc.StrokeLine(20, 26, 30, 26);
    if (plus)
        gc.StrokeLine(25, 21, 25, 31);
}

void Triangle(wxGraphicsContext& gc)
{
    wxGraphicsPath t = gc.CreatePath();
    t.MoveToPoint(16, 3);
    t.AddLineToPoint(30, 28);
    t.AddLineToPoint(2, 28);
    t.CloseSubpath();
    gc.SetPen(wxPen(*wxBLACK, 2));
    gc.SetBrush(wxBrush(wxColour(255, 220, 0)));
    gc.DrawPath(t);
    gc.SetPen(wxPen(wxColour(200, 0, 0), 3));
    // The exclamation mark, a stroke and a dot, must follow the fill or the yellow would cover it.
    gc.StrokeLine(16, 11, 16, 20);
    gc.StrokeLine(16, 23, 16, 25);
}

// Most branches test only an upper bound and rely on the earlier ones having taken the lower
// indices, so their order matters.
void Paint(wxGraphicsContext& gc, int index)
{
    const Dir straight[4] = {Up, Down, Left, Right};
    const Dir diagonal[4] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    using P = JogPictures;
    if (index <= P::ArrowRight) {
        Arrow(gc, 16, 16, straight[index], 26, 5, Ink);
    } else if (index <= P::TurnCw) {
        Turn(gc, 16, 16, 10, index == P::TurnCcw);
    } else if (index == P::Warning) {
        Triangle(gc);
    } else if (index <= P::DiagonalDownLeft) {
        Arrow(gc, 16, 16, diagonal[index - P::DiagonalUpLeft], 30, 5, Ink);
    } else if (index <= P::Cross3) {
        AxisCross::Paint(gc, index - P::Cross0);
    } else if (index <= P::RightMinus) {
        // Two runs of four in the order of straight: LeftMinus is 21 and UpPlus 15, so k = 6 % 4 =
        // 2, Left; 21 is not below UpMinus (19), hence a minus.
        const int k = (index - P::UpPlus) % 4;
        // Keep the head clear of the sign in the lower right corner.
        const double cx = straight[k].x != 0 ? 14 : 12, cy = 14;
        Arrow(gc, cx, cy, straight[k], 22, 5, Ink);
        Sign(gc, index < P::UpMinus);
    } else {
        // An even k turns counter-clockwise and the first two get a plus: CwMinus gives k = 3,
        // clockwise with a minus.
        const int k = index - P::CcwPlus;
        Turn(gc, 13, 13, 8, k == 0 || k == 2);
        Sign(gc, k < 2);
    }
}

} // namespace

wxBitmap JogPictures::Draw(int index, int size)
{
    static_assert(Size == 32, "drawn in the 32 x 32 square of AxisCross::OnWhite");
    // The -1 that OfButton returns for an unknown name ends here as well.
    if (index < 0 || index >= Count)
        return wxBitmap();
    return AxisCross::OnWhite([index](wxGraphicsContext& gc) { Paint(gc, index); }, size);
}

// Names must match exactly. ID_JOGCCW gives CwMinus and ID_JOGCCCW gives CcwPlus, since the first
// C belongs to the stem, like the A in ID_JOGACW.
int JogPictures::OfButton(const std::string& windowName)
{
    static const std::pair<const char*, int> pictures[] = {{"ID_XDOWNYUP", DiagonalUpLeft},
                                                           {"ID_XUPYUP", DiagonalUpRight},
                                                           {"ID_XUPYDOWN", DiagonalDownRight},
                                                           {"ID_XDOWNYDOWN", DiagonalDownLeft},
                                                           {"ID_JOGYUP", UpPlus},
                                                           {"ID_JOGZUP", UpPlus},
                                                           {"ID_JOGWUP", UpPlus},
                                                           {"ID_JOGVUP", UpPlus},
                                                           {"ID_JOGXUP", RightPlus},
                                                           {"ID_JOGUUP", RightPlus},
                                                           {"ID_JOGYDOWN", DownMinus},
                                                           {"ID_JOGZDOWN", DownMinus},
                                                           {"ID_JOGWDOWN", DownMinus},
                                                           {"ID_JOGVDOWN", DownMinus},
                                                           {"ID_JOGXDOWN", LeftMinus},
                                                           {"ID_JOGUDOWN", LeftMinus},
                                                           {"ID_JOGACCW", CcwPlus},
                                                           {"ID_JOGBCCW", CcwPlus},
                                                           {"ID_JOGCCCW", CcwPlus},
                                                           {"ID_JOGACW", CwMinus},
                                                           {"ID_JOGBCW", CwMinus},
                                                           {"ID_JOGCCW", CwMinus}};
    for (const auto& [name, picture] : pictures)
        if (windowName == name)
            return picture;
    // Zero would not do for "none", as it is ArrowUp.
    return -1;
}

void JogPictures::ShowOrientation(wxWindow& root, int orientXY)
{
    const JogArrows::Straight arrows = JogArrows::ForOrientation(orientXY);
    const std::pair<const char*, int> straight[] = {{"ID_JOGXUP", arrows.xPlus},
                                                    {"ID_JOGYUP", arrows.yPlus},
                                                    {"ID_JOGXDOWN", arrows.xMinus},
                                                    {"ID_JOGYDOWN", arrows.yMinus}};
    // The cast gives null for a missing window and for one of another class, so either is skipped.
    for (const auto& [name, picture] : straight)
        if (auto* button = dynamic_cast<wxBitmapButton*>(wxWindow::FindWindowByName(name, &root)))
            button->SetBitmap(Draw(picture, ButtonSize));
    if (auto* centre = dynamic_cast<wxStaticBitmap*>(wxWindow::FindWindowByName("ID_STATICBITMAP6", &root)))
        centre->SetBitmap(Draw(JogArrows::CentreCross(orientXY), ButtonSize));
}
