#pragma once

class PostProcessor;
class ProfileSink;

// The view of a profile drawing: fitted to the panel, panned by dragging
// with the left button and zoomed by dragging with the right one (down
// enlarges). The drawing's smallest x and y sit at the top left at zoom 1
// and no pan; y grows downwards.
class ProfileView {
public:
    enum class Button { Left, Right };

    double PanX() const { return m_panX; }
    double PanY() const { return m_panY; }
    double Zoom() const { return m_zoom; }
    bool Drawn() const { return m_drawn; }

    // Pan 0, 0 and zoom 1; true when the drawing must be redrawn.
    bool Reset();
    // When set, drags redraw only on release.
    void SetRedrawOnRelease(bool on) { m_redrawOnRelease = on; }
    // Clear: enabled segments in green. Set: disabled segments in red.
    void SetShowDisabled(bool on) { m_showDisabled = on; }
    void Select(unsigned layer, unsigned segment)
    {
        m_selLayer = layer;
        m_selSegment = segment;
    }

    // Mouse handling; each returns true when the drawing must be redrawn now.
    void Press(Button button, int x, int y);
    bool Move(int x, int y);
    bool Release();

    // Draws the post processor's used layers into a panel of width x height
    // pixels.
    void Draw(const PostProcessor& pp, int width, int height, ProfileSink& sink);

    static constexpr double MinZoom = 0.01;
    static constexpr double MaxZoom = 100;
    static constexpr double MinZoomStep = 0.1;

private:
    double m_panX = 0;
    double m_panY = 0;
    double m_zoom = 1;
    bool m_drawn = false;
    bool m_redrawOnRelease = false;
    bool m_showDisabled = false;
    unsigned m_selLayer = ~0u;
    unsigned m_selSegment = ~0u;
    int m_lastX = 0;
    int m_lastY = 0;
    bool m_panning = false;
    bool m_zooming = false;
};
