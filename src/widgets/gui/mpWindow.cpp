#include "widgets/gui/mpWindow.h"

#include "widgets/gui/mpLayer.h"

#include <wx/dcbuffer.h>
#include <wx/dcclient.h>
#include <wx/msgdlg.h>

mpWindow::mpWindow(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
    : wxWindow(parent, id, pos, size, style, "mathplot")
{
    m_popupMenu.Append(IdCenter, _("Center"), _("Center plot view to this position"));
    m_popupMenu.Append(IdFit, _("Fit"), _("Set plot view to show all items"));
    m_popupMenu.Append(IdZoomIn, _("Zoom in"), _("Zoom in plot view."));
    m_popupMenu.Append(IdZoomOut, _("Zoom out"), _("Zoom out plot view."));
    m_popupMenu.AppendCheckItem(IdLockAspect, _("Lock aspect"), _("Lock horizontal and vertical zoom aspect."));
    m_popupMenu.Append(IdHelp, _("Show mouse commands..."), _("Show help about the mouse commands."));
    SetBackgroundColour(*wxWHITE);
    SetMinSize(wxSize(128, 128));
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
    Bind(wxEVT_MENU, &mpWindow::OnMenu, this, IdFit, IdHelp);
    ClientSizeToView();
    UpdateAll();
}

mpWindow::~mpWindow()
{
    DeleteAllLayers(true, false);
}

bool mpWindow::AddLayer(mpLayer* layer, bool refresh)
{
    if (layer == nullptr)
        return false;
    m_layers.push_back(layer);
    if (refresh)
        UpdateAll();
    return true;
}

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
    UpdateBoundingBox();
    Refresh(false);
}

bool mpWindow::UpdateBoundingBox()
{
    bool first = true;
    for (mpLayer* layer : m_layers) {
        if (!layer->HasBoundingBox())
            continue;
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

void mpWindow::Fit(double xmin, double xmax, double ymin, double ymax)
{
    const wxSize size = GetClientSize();
    m_view.Fit(xmin, xmax, ymin, ymax, size.GetWidth(), size.GetHeight());
    UpdateAll();
}

void mpWindow::ZoomInAt(const wxPoint& at)
{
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
    SetCursor(*wxCROSS_CURSOR);
}

void mpWindow::OnRightOrMiddleUp(wxMouseEvent& event)
{
    SetCursor(*wxSTANDARD_CURSOR);
    if (m_movedAfterRightPress)
        return;
    m_clicked = event.GetPosition();
    wxWindow::PopupMenu(&m_popupMenu, event.GetPosition());
}

void mpWindow::OnWheel(wxMouseEvent& event)
{
    if (event.ControlDown()) {
        event.GetWheelRotation() > 0 ? ZoomInAt(event.GetPosition()) : ZoomOutAt(event.GetPosition());
        return;
    }
    const double change = -event.GetWheelRotation();
    if (event.ShiftDown())
        m_view.PanBy(change, 0);
    else
        m_view.PanBy(0, -change);
    UpdateAll();
}

void mpWindow::OnMotion(wxMouseEvent& event)
{
    if (event.RightIsDown()) {
        m_movedAfterRightPress = true;
        const wxPoint d = m_rightPress - event.GetPosition();
        m_rightPress = event.GetPosition();
        m_view.PanBy(d.x, -d.y);
        UpdateAll();
    } else if (event.LeftIsDown() && m_leftDragging) {
        // The rubber band goes straight onto the window; the next repaint removes it.
        wxClientDC dc(this);
        dc.SetPen(wxPen(*wxBLACK, 1, wxPENSTYLE_DOT));
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        const wxPoint p = event.GetPosition();
        dc.DrawRectangle(m_leftPress.x, m_leftPress.y, p.x - m_leftPress.x, p.y - m_leftPress.y);
    }
    event.Skip();
}

void mpWindow::OnLeftDown(wxMouseEvent& event)
{
    m_leftPress = event.GetPosition();
    m_leftDragging = true;
    event.Skip();
}

void mpWindow::OnLeftUp(wxMouseEvent& event)
{
    if (m_leftDragging && event.GetPosition() != m_leftPress)
        ZoomToRect(m_leftPress, event.GetPosition());
    m_leftDragging = false;
    event.Skip();
}

void mpWindow::OnMenu(wxCommandEvent& event)
{
    switch (event.GetId()) {
    case IdCenter: {
        ClientSizeToView();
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
