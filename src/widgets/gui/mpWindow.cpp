/*
 * Turns mouse, wheel, scroll bar and menu events into changes of one PlotView and repaints the
 * layers through it. Methods that move or scale the view end in UpdateAll, which recomputes the
 * data bounds from the layers, sets the scroll bars if they are on and asks for a repaint. OnPaint
 * then copies the client size into the view, and Draw lets the layers plot in list order. The view
 * maps pixels to data, while m_minX to m_maxY hold the union of the layer bounds, used for fitting
 * and for the bars. Press, motion and release handlers share the press points and drag flags.
 */
#include "widgets/gui/mpWindow.h"

#include "widgets/gui/mpInfoLayer.h"
#include "widgets/gui/mpLayer.h"

#include <wx/dcbuffer.h>
#include <wx/msgdlg.h>

mpWindow::mpWindow(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
    // Created with scroll bars, which stay hidden until they are asked for.
    : wxWindow(parent, id, pos, size, style | wxHSCROLL | wxVSCROLL, "mathplot")
{
    m_popupMenu.Append(IdCenter, _("Center"), _("Center plot view to this position"));
    m_popupMenu.Append(IdFit, _("Fit"), _("Set plot view to show all items"));
    m_popupMenu.Append(IdZoomIn, _("Zoom in"), _("Zoom in plot view."));
    m_popupMenu.Append(IdZoomOut, _("Zoom out"), _("Zoom out plot view."));
    m_popupMenu.AppendCheckItem(IdLockAspect, _("Lock aspect"), _("Lock horizontal and vertical zoom aspect."));
    m_popupMenu.Append(IdHelp, _("Show mouse commands..."), _("Show help about the mouse commands."));
    SetBackgroundColour(*wxWHITE);
    SetMinSize(wxSize(128, 128));
    // wxAutoBufferedPaintDC needs this style: the toolkit erases nothing itself, so each paint
    // must cover the whole client area.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &mpWindow::OnPaint, this);
    Bind(wxEVT_SIZE, &mpWindow::OnSize, this);
    Bind(wxEVT_RIGHT_DOWN, &mpWindow::OnRightDown, this);
    Bind(wxEVT_RIGHT_UP, &mpWindow::OnRightOrMiddleUp, this);
    Bind(wxEVT_MIDDLE_UP, &mpWindow::OnRightOrMiddleUp, this);
    Bind(wxEVT_MOUSEWHEEL, &mpWindow::OnWheel, this);
    Bind(wxEVT_MOTION, &mpWindow::OnMotion, this);
    Bind(wxEVT_LEFT_DOWN, &mpWindow::OnLeftDown, this);
    Bind(wxEVT_LEFT_UP, &mpWindow::OnLeftUp, this);
    // One binding covers the id range 2000 to 2005, so a new menu id must lie between IdFit and
    // IdHelp to reach OnMenu.
    Bind(wxEVT_MENU, &mpWindow::OnMenu, this, IdFit, IdHelp);
    for (auto type :
         {wxEVT_SCROLLWIN_TOP, wxEVT_SCROLLWIN_BOTTOM, wxEVT_SCROLLWIN_LINEUP, wxEVT_SCROLLWIN_LINEDOWN,
          wxEVT_SCROLLWIN_PAGEUP, wxEVT_SCROLLWIN_PAGEDOWN, wxEVT_SCROLLWIN_THUMBTRACK, wxEVT_SCROLLWIN_THUMBRELEASE})
        Bind(type, &mpWindow::OnScroll, this);
    // A range of 0 hides a bar even though the window style includes it.
    SetScrollbar(wxHORIZONTAL, 0, 0, 0);
    SetScrollbar(wxVERTICAL, 0, 0, 0);
    ClientSizeToView();
    UpdateAll();
}

mpWindow::~mpWindow()
{
    // The window is going away, so no repaint is asked for.
    DeleteAllLayers(true, false);
}

bool mpWindow::AddLayer(mpLayer* layer, bool refresh)
{
    if (layer == nullptr)
        return false;
    // The list now owns the pointer. Add a layer only once, because DeleteAllLayers deletes one
    // object per entry.
    m_layers.push_back(layer);
    if (refresh)
        UpdateAll();
    return true;
}

// Unlinks each layer before deleting it, so the list never holds a deleted pointer. With
// deleteLayers false the layers live on and the caller must free them.
void mpWindow::DeleteAllLayers(bool deleteLayers, bool refresh)
{
    while (!m_layers.empty()) {
        mpLayer* layer = m_layers.front();
        m_layers.pop_front();
        if (deleteLayers)
            delete layer;
    }
    if (refresh)
        UpdateAll();
}

void mpWindow::UpdateAll()
{
    // With no bounded layer the bars are left as they are, since there is no data range to measure
    // them against.
    if (UpdateBoundingBox() && m_scrollBars)
        UpdateScrollbars();
    Refresh(false);
}

void mpWindow::UpdateScrollbars()
{
    // A bar that appears or goes changes the client size, and the refit
    // that follows lands here again: the outer call sets the bars last.
    if (m_settingBars)
        return;
    m_settingBars = true;
    // Showing one bar shrinks the client area and can change what the other needs, so a second
    // pass measures again. The loop stops early once the size holds, and the limit of two keeps
    // bars that alternate from looping forever.
    for (int pass = 0; pass < 2; ++pass) {
        const wxSize client = GetClientSize();
        const PlotView::ScrollBar h = m_view.HorizontalBar(DataBox(), client.x);
        const PlotView::ScrollBar v = m_view.VerticalBar(DataBox(), client.y);
        SetScrollbar(wxHORIZONTAL, h.position, h.thumb, h.range);
        SetScrollbar(wxVERTICAL, v.position, v.thumb, v.range);
        if (GetClientSize() == client)
            break;
    }
    m_settingBars = false;
}

void mpWindow::SetScrollbars(bool show)
{
    m_scrollBars = show;
    if (!show) {
        SetScrollbar(wxHORIZONTAL, 0, 0, 0);
        SetScrollbar(wxVERTICAL, 0, 0, 0);
    }
    UpdateAll();
}

void mpWindow::SetMargins(int top, int right, int bottom, int left)
{
    m_view.SetMargins({top, right, bottom, left});
    // Refits the desired data range to the plot area left by the new margins.
    Fit(m_view.GetDesiredMinX(), m_view.GetDesiredMaxX(), m_view.GetDesiredMinY(), m_view.GetDesiredMaxY());
}

void mpWindow::ScrollTo(int position, int orientation)
{
    // The position counts from the start of the data, so the bounds must be current before DataBox
    // is read.
    UpdateBoundingBox();
    m_view.ScrollTo(position, orientation == wxVERTICAL, DataBox());
    UpdateAll();
}

void mpWindow::OnScroll(wxScrollWinEvent& event)
{
    const int orientation = event.GetOrientation();
    const int position = GetScrollPos(orientation);
    const int thumb = GetScrollThumb(orientation);
    // The furthest position puts the thumb's end at the end of the range. With range 500 and thumb
    // 200 it is 300, so a page down from 250 stops at 300 and not at 450.
    const int last = std::max(0, GetScrollRange(orientation) - thumb);
    const wxEventType type = event.GetEventType();
    // Thumb tracking and release use the event's own position; the other types compute theirs from
    // the current bar.
    int target = event.GetPosition();
    if (type == wxEVT_SCROLLWIN_PAGEUP)
        target = std::max(position - thumb, 0);
    else if (type == wxEVT_SCROLLWIN_PAGEDOWN)
        target = std::min(position + thumb, last);
    else if (type == wxEVT_SCROLLWIN_LINEUP)
        target = std::max(position - 10, 0);
    else if (type == wxEVT_SCROLLWIN_LINEDOWN)
        target = std::min(position + 10, last);
    else if (type == wxEVT_SCROLLWIN_TOP)
        target = 0;
    else if (type == wxEVT_SCROLLWIN_BOTTOM)
        target = last;
    ScrollTo(target, orientation);
}

mpInfoLayer* mpWindow::FindInfoLayerAt(const wxPoint& point)
{
    // IsInfoLayer is what makes the static_cast valid: a layer that returns true there must derive
    // from mpInfoLayer.
    for (mpLayer* layer : m_layers)
        if (layer->IsInfoLayer() && static_cast<mpInfoLayer*>(layer)->Contains(point))
            return static_cast<mpInfoLayer*>(layer);
    return nullptr;
}

// Without a bounded layer the previous bounds stay in place, so callers must check the result
// before relying on them.
bool mpWindow::UpdateBoundingBox()
{
    bool first = true;
    for (mpLayer* layer : m_layers) {
        if (!layer->HasBoundingBox())
            continue;
        // The first bounded layer replaces the old values instead of joining them. Otherwise a
        // single layer spanning 5 to 9 would give 0 to 9 from the initial zeros, and bounds could
        // never shrink.
        if (first) {
            m_minX = layer->GetMinX();
            m_maxX = layer->GetMaxX();
            m_minY = layer->GetMinY();
            m_maxY = layer->GetMaxY();
            first = false;
        } else {
            m_minX = std::min(m_minX, layer->GetMinX());
            m_maxX = std::max(m_maxX, layer->GetMaxX());
            m_minY = std::min(m_minY, layer->GetMinY());
            m_maxY = std::max(m_maxY, layer->GetMaxY());
        }
    }
    return !first;
}

void mpWindow::ClientSizeToView()
{
    const wxSize size = GetClientSize();
    m_view.SetScreenSize(size.GetWidth(), size.GetHeight());
}

void mpWindow::Fit()
{
    if (UpdateBoundingBox())
        Fit(m_minX, m_maxX, m_minY, m_maxY);
}

// UpdateAll may show or hide a bar, which resizes the window and comes back here through OnSize.
// The m_settingBars guard in UpdateScrollbars ends that recursion.
void mpWindow::Fit(double xmin, double xmax, double ymin, double ymax)
{
    const wxSize size = GetClientSize();
    m_view.Fit(xmin, xmax, ymin, ymax, size.GetWidth(), size.GetHeight());
    UpdateAll();
}

void mpWindow::ZoomInAt(const wxPoint& at)
{
    // wxDefaultPosition stands for the centre of the view, which is computed from the screen size,
    // so that is refreshed first.
    if (at == wxDefaultPosition) {
        ClientSizeToView();
        m_view.ZoomIn(m_view.CentreX(), m_view.CentreY());
    } else {
        m_view.ZoomIn(at.x, at.y);
    }
    UpdateAll();
}

void mpWindow::ZoomOutAt(const wxPoint& at)
{
    if (at == wxDefaultPosition) {
        ClientSizeToView();
        m_view.ZoomOut(m_view.CentreX(), m_view.CentreY());
    } else {
        m_view.ZoomOut(at.x, at.y);
    }
    UpdateAll();
}

void mpWindow::ZoomToRect(const wxPoint& p0, const wxPoint& p1)
{
    m_view.ZoomToRect(p0.x, p0.y, p1.x, p1.y);
    UpdateAll();
}

void mpWindow::LockAspect(bool enable)
{
    m_view.SetLockAspect(enable);
    // Keeps the menu's check mark right when the lock is set by program and not from the menu.
    m_popupMenu.Check(IdLockAspect, enable);
    Fit(m_view.GetDesiredMinX(), m_view.GetDesiredMaxX(), m_view.GetDesiredMinY(), m_view.GetDesiredMaxY());
}

void mpWindow::SetOrigin(double x, double y)
{
    m_view.SetOrigin(x, y);
    UpdateAll();
}

void mpWindow::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    // Draw takes its size from the view and not from the DC, so the view must be brought up to
    // date first.
    ClientSizeToView();
    Draw(dc);
}

void mpWindow::Draw(wxDC& dc)
{
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(m_backgroundColour, wxBRUSHSTYLE_SOLID));
    dc.SetTextForeground(m_textColour);
    dc.DrawRectangle(0, 0, m_view.GetScreenWidth(), m_view.GetScreenHeight());
    for (mpLayer* layer : m_layers)
        layer->Plot(dc, *this);
    // Drawn last so that the band lies over the layers, with a transparent brush so that they stay
    // visible inside it.
    if (m_band) {
        dc.SetPen(wxPen(*wxBLACK, 1, wxPENSTYLE_DOT));
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.DrawRectangle(*m_band);
    }
}

void mpWindow::OnSize(wxSizeEvent&)
{
    // A resize keeps the same data range in view.
    Fit(m_view.GetDesiredMinX(), m_view.GetDesiredMaxX(), m_view.GetDesiredMinY(), m_view.GetDesiredMaxY());
}

void mpWindow::OnRightDown(wxMouseEvent& event)
{
    m_movedAfterRightPress = false;
    m_rightPress = event.GetPosition();
    if (m_navigation)
        SetCursor(*wxCROSS_CURSOR);
}

void mpWindow::OnRightOrMiddleUp(wxMouseEvent& event)
{
    if (m_navigation)
        SetCursor(*wxSTANDARD_CURSOR);
    // A right drag was a pan, so its release opens no menu.
    if (m_movedAfterRightPress)
        return;
    m_clicked = event.GetPosition();
    // The qualified call is needed because this class has its own PopupMenu(), which hides the
    // base method. The click is stored first, as the Center command uses it later.
    wxWindow::PopupMenu(&m_popupMenu, event.GetPosition());
}

void mpWindow::OnWheel(wxMouseEvent& event)
{
    if (!m_navigation) {
        event.Skip();
        return;
    }
    if (event.ControlDown()) {
        event.GetWheelRotation() > 0 ? ZoomInAt(event.GetPosition()) : ZoomOutAt(event.GetPosition());
        return;
    }
    // A rotation of 120 gives PanBy(-120, 0) with Shift and PanBy(0, 120) without.
    const double change = -event.GetWheelRotation();
    if (event.ShiftDown())
        m_view.PanBy(change, 0);
    else
        m_view.PanBy(0, -change);
    UpdateAll();
}

// The order of the branches sets the priority: a grabbed info box comes before panning, and
// panning before the rubber band. The band also needs m_leftDragging, so a button pressed outside
// the window starts none.
void mpWindow::OnMotion(wxMouseEvent& event)
{
    event.Skip();
    if (!m_navigation)
        return;
    if (event.LeftIsDown() && m_movingInfoLayer != nullptr) {
        // The offset is measured from the press and not from the last motion, because m_leftPress
        // stays fixed until the next press.
        m_movingInfoLayer->MoveBy(event.GetPosition() - m_leftPress);
        UpdateAll();
    } else if (event.RightIsDown()) {
        m_movedAfterRightPress = true;
        // Here the press point moves along, so each event pans only by the newest step. Going from
        // (100, 100) to (110, 95) gives d = (-10, 5) and PanBy(-10, -5).
        const wxPoint d = m_rightPress - event.GetPosition();
        m_rightPress = event.GetPosition();
        m_view.PanBy(d.x, -d.y);
        UpdateAll();
    } else if (event.LeftIsDown() && m_leftDragging) {
        // The rubber band is painted with the layers: each repaint shows only
        // the current one (GTK keeps nothing drawn outside a repaint anyway).
        m_band = wxRect(m_leftPress, event.GetPosition());
        UpdateAll();
    } else if (!event.LeftIsDown() && !event.RightIsDown() && !event.MiddleIsDown()) {
        // Hovering: info layers follow the pointer, and only their boxes repaint.
        for (mpLayer* layer : m_layers) {
            if (!layer->IsInfoLayer() || !layer->IsVisible())
                continue;
            auto* info = static_cast<mpInfoLayer*>(layer);
            info->UpdateInfo(*this, event);
            RefreshRect(info->GetRectangle(), true);
        }
    }
}

void mpWindow::OnLeftDown(wxMouseEvent& event)
{
    m_leftPress = event.GetPosition();
    m_leftDragging = true;
    m_movingInfoLayer = FindInfoLayerAt(m_leftPress);
    event.Skip();
}

void mpWindow::OnLeftUp(wxMouseEvent& event)
{
    // A grabbed box ends its move here and never zooms. Otherwise the pointer must have moved, so
    // a plain click leaves the view alone.
    if (m_movingInfoLayer != nullptr) {
        m_movingInfoLayer->StoreReference();
        m_movingInfoLayer = nullptr;
    } else if (m_leftDragging && event.GetPosition() != m_leftPress) {
        ZoomToRect(m_leftPress, event.GetPosition());
    }
    m_leftDragging = false;
    // A drag that returns to its starting pixel does not zoom, so the band needs a repaint of its
    // own to disappear.
    if (m_band) {
        m_band.reset();
        Refresh(false);
    }
    event.Skip();
}

void mpWindow::OnMenu(wxCommandEvent& event)
{
    switch (event.GetId()) {
    case IdCenter: {
        ClientSizeToView();
        // Shifts the origin by the click's distance from the middle. With a plot area of 400 by
        // 300 and a click at (250, 100), the data values at pixel (50, -50) become the origin.
        const int cx = m_view.PlotWidth() / 2, cy = m_view.PlotHeight() / 2;
        SetOrigin(m_view.PixelToX(m_clicked.x - cx), m_view.PixelToY(m_clicked.y - cy));
        break;
    }
    case IdFit:
        Fit();
        break;
    case IdZoomIn:
        ZoomInAt(m_rightPress);
        break;
    case IdZoomOut:
        ZoomOutAt(wxDefaultPosition);
        break;
    case IdLockAspect:
        LockAspect(!m_view.GetLockAspect());
        break;
    case IdHelp:
        wxMessageBox(
            _("Supported Mouse commands:\n - Left button down + Mark area: Rectangular zoom\n - Right button down "
              "+ Move: Pan (Move)\n - Wheel: Vertical scroll\n - Wheel + SHIFT: Horizontal scroll\n - Wheel + "
              "CTRL: Zoom in/out"),
            _("MathPlot help"), wxOK, this);
        break;
    default:
        break;
    }
}
