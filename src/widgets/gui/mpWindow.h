#pragma once

#include "widgets/PlotView.h"

#include <wx/menu.h>
#include <wx/window.h>

#include <deque>
#include <optional>

class mpInfoLayer;
class mpLayer;

// A 2-D plot made of layers, drawn in the order added. Owns the view
// transform and the layers; the user pans with a right drag, zooms with
// Ctrl+wheel or a left-drag rectangle, scrolls with the wheel, drags info
// boxes with the left button and gets a popup menu with a right click.
class mpWindow : public wxWindow {
public:
    enum MenuId {
        IdFit = 2000,
        IdZoomIn = 2001,
        IdZoomOut = 2002,
        IdCenter = 2003,
        IdLockAspect = 2004,
        IdHelp = 2005
    };

    mpWindow(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
             const wxSize& size = wxDefaultSize, long style = 0);
    ~mpWindow() override;

    // Takes the layer over; false for a missing layer.
    bool AddLayer(mpLayer* layer, bool refresh = true);
    void DeleteAllLayers(bool deleteLayers, bool refresh = true);
    size_t CountLayers() const { return m_layers.size(); }

    // Recomputes the bounds and repaints.
    void UpdateAll();
    // The union of the bounds of the layers that have them; false when none has.
    virtual bool UpdateBoundingBox();

    // Fits the view to all layers (nothing without bounds).
    void Fit() override;
    void Fit(double xmin, double xmax, double ymin, double ymax);
    void ZoomInAt(const wxPoint& at);
    void ZoomOutAt(const wxPoint& at);
    void ZoomToRect(const wxPoint& p0, const wxPoint& p1);
    void LockAspect(bool enable);
    bool IsAspectLocked() const { return m_view.GetLockAspect(); }
    void SetOrigin(double x, double y);
    void SetOriginX(double x) { SetOrigin(x, m_view.GetOriginY()); }
    void SetOriginY(double y) { SetOrigin(m_view.GetOriginX(), y); }

    // Pixels kept free around the plot area; the view refits to them.
    void SetMargins(int top, int right, int bottom, int left);
    // Scroll bars that follow the view and move it.
    void SetScrollbars(bool show);
    bool GetScrollbars() const { return m_scrollBars; }
    // The bar position (pixels from the start of the data) to the origin.
    void ScrollTo(int position, int orientation);
    // Wheel, panning, the rubber band, info-box dragging and hovering with
    // the mouse; a left press and release elsewhere still zooms to their rectangle.
    void EnableMouseNavigation(bool enable) { m_navigation = enable; }
    // The first info layer whose box holds the pixel, visible or not.
    mpInfoLayer* FindInfoLayerAt(const wxPoint& point);

    // Background and every layer, in the view's screen size.
    void Draw(wxDC& dc);

    const PlotView& View() const { return m_view; }
    double GetMinX() const { return m_minX; }
    double GetMaxX() const { return m_maxX; }
    double GetMinY() const { return m_minY; }
    double GetMaxY() const { return m_maxY; }
    wxMenu& PopupMenu() { return m_popupMenu; }

private:
    void ClientSizeToView();
    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnRightDown(wxMouseEvent& event);
    void OnRightOrMiddleUp(wxMouseEvent& event);
    void OnWheel(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnMenu(wxCommandEvent& event);
    void OnScroll(wxScrollWinEvent& event);
    void UpdateScrollbars();
    PlotView::Box DataBox() const { return {m_minX, m_maxX, m_minY, m_maxY}; }

    std::deque<mpLayer*> m_layers;
    wxMenu m_popupMenu;
    PlotView m_view;
    wxColour m_backgroundColour = *wxWHITE;
    wxColour m_textColour = *wxBLACK;
    double m_minX = 0, m_maxX = 0, m_minY = 0, m_maxY = 0;
    wxPoint m_clicked;
    wxPoint m_rightPress;
    wxPoint m_leftPress;
    bool m_movedAfterRightPress = false;
    bool m_leftDragging = false;
    std::optional<wxRect> m_band; // the rubber band while a left drag zooms
    bool m_scrollBars = false;
    bool m_settingBars = false;
    bool m_navigation = true;
    mpInfoLayer* m_movingInfoLayer = nullptr;
};
