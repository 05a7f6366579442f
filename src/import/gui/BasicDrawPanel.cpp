/*
 * Feeds mouse input to a ProfileView and lets that view draw the post processor's layers. Move and
 * Release answer whether a redraw is due, and only then does Redraw run. The view and the post
 * processor are held by reference, so both must outlive the panel.
 */
#include "import/gui/BasicDrawPanel.h"

#include "import/ProfileView.h"
#include "import/gui/WxDcProfileSink.h"
#include "postprocessor/PostProcessor.h"

#include <wx/dcclient.h>

BasicDrawPanel::BasicDrawPanel(wxWindow* parent, ProfileView& view, const PostProcessor& postProcessor)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER, "panel"), m_view(view),
      m_postProcessor(postProcessor)
{
    // Turns off the toolkit's own background erasing, so OnPaint has to cover the old picture
    // itself.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetBackgroundColour(*wxWHITE);
    Bind(wxEVT_PAINT, &BasicDrawPanel::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, &BasicDrawPanel::OnMouseDown, this);
    Bind(wxEVT_RIGHT_DOWN, &BasicDrawPanel::OnMouseDown, this);
    Bind(wxEVT_MOTION, &BasicDrawPanel::OnMouseMove, this);
    Bind(wxEVT_LEFT_UP, &BasicDrawPanel::OnMouseUp, this);
    Bind(wxEVT_RIGHT_UP, &BasicDrawPanel::OnMouseUp, this);
}

void BasicDrawPanel::Redraw()
{
    // GTK 3 draws only inside paint events, so a redraw is a repaint now.
    Refresh(false);
    Update();
}

void BasicDrawPanel::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    dc.SetBackground(wxBrush(GetBackgroundColour()));
    // Wipes the last drawing when there are no layers, as nothing is erased before this handler
    // runs.
    if (m_postProcessor.m_layers.empty())
        dc.Clear();
    WxDcProfileSink sink(dc);
    const wxSize size = GetClientSize();
    m_view.Draw(m_postProcessor, size.x, size.y, sink);
}

void BasicDrawPanel::OnMouseDown(wxMouseEvent& event)
{
    m_view.Press(event.RightDown() ? ProfileView::Button::Right : ProfileView::Button::Left, event.GetX(),
                 event.GetY());
}

void BasicDrawPanel::OnMouseMove(wxMouseEvent& event)
{
    if (m_view.Move(event.GetX(), event.GetY()))
        Redraw();
    event.Skip();
}

void BasicDrawPanel::OnMouseUp(wxMouseEvent&)
{
    if (m_view.Release())
        Redraw();
}
