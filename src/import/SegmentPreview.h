#pragma once

class PostProcessor;
class PreviewSink;

// The segment editor's preview: fits the drawing's extents into the pane,
// pans and zooms by mouse drags, and draws the switched-on segments (or the
// switched-off ones) with the selected one highlighted.
class SegmentPreview {
public:
    // Zoom stays within these bounds: a long upward drag must not turn it to
    // zero or flip the picture.
    static constexpr double MinZoom = 0.01;
    static constexpr double MaxZoom = 1000.0;

    // Pixels per drawing unit so that width x height fills a w x h pane at
    // zoom 1; 1 when the extents are empty.
    static double Scale(int w, int h, double width, double height);

    void ResetPanZoom();
    // Draws into a w x h pane; the selected segment by layer and segment index.
    void Render(const PostProcessor& processor, int layer, int segment, int w, int h, PreviewSink& sink);

    // Mouse: left drags pan, right drags zoom. Each answers whether the
    // picture should be drawn again now.
    void MouseDown(bool left, int x, int y);
    bool MouseMoved(int x, int y);
    bool MouseReleased();

    double PanX() const { return m_panX; }
    double PanY() const { return m_panY; }
    double Zoom() const { return m_zoom; }
    bool Rendered() const { return m_rendered; }
    bool m_noLiveRefresh = false;
    bool m_viewDeleted = false;

private:
    double m_panX = 0, m_panY = 0, m_zoom = 1.0;
    bool m_rendered = false;
    bool m_panning = false, m_zooming = false;
    int m_lastX = 0, m_lastY = 0;
};
