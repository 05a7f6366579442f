#pragma once

// The view of a plot window: data coordinates to pixels and back, fitting a
// data range into the plot area, zooming about a pixel and panning. Pixel rows
// grow downward, data y grows upward; (x0, y0) is the data point at the
// window's top-left pixel.
class PlotView {
public:
    static constexpr double kZoomFactor = 1.5;
    // Scales stay within these pixels per data unit, so that tick steps stay
    // far above the spacing of doubles and pixel positions fit an int.
    static constexpr double kMinScale = 1e-9;
    static constexpr double kMaxScale = 1e12;

    struct Margins {
        int top = 0, right = 0, bottom = 0, left = 0;
    };
    // A data rectangle: the union of the layers' bounds.
    struct Box {
        double minX, maxX, minY, maxY;
    };
    // One scroll bar in pixels: the range covers the desired range and the
    // data, the thumb is the plot area.
    struct ScrollBar {
        int position = 0, thumb = 0, range = 0;
    };

    double PixelToX(int px) const { return px / m_sx + m_x0; }
    double PixelToY(int py) const { return m_y0 - py / m_sy; }
    // Truncated toward zero; points far outside the window land just beyond
    // the int range a drawing call accepts instead of overflowing.
    int XToPixel(double x) const;
    int YToPixel(double y) const;

    // Fits the range into a plot area of width by height pixels; a zero span
    // gives the scale 1 on that axis.
    void Fit(double xmin, double xmax, double ymin, double ymax, int width, int height);
    // Refits the desired range, e.g. after a resize.
    void Refit(int width, int height) { Fit(m_desXMin, m_desXMax, m_desYMin, m_desYMax, width, height); }
    // The data point under the pixel stays under it.
    void ZoomIn(int px, int py) { Zoom(px, py, kZoomFactor); }
    void ZoomOut(int px, int py) { Zoom(px, py, 1.0 / kZoomFactor); }
    // The pixel in the middle of the plot area, for zooming without a pointer.
    int CentreX() const { return m_margins.left + PlotWidth() / 2; }
    int CentreY() const { return m_margins.top + PlotHeight() / 2; }
    void ZoomToRect(int px0, int py0, int px1, int py1);
    // Moves the view and the desired range by pixels (a pan or a wheel scroll).
    void PanBy(double dxPixels, double dyPixels);
    void SetOrigin(double x0, double y0)
    {
        m_x0 = x0;
        m_y0 = y0;
    }

    // The bars for a client area of cx by cy pixels.
    ScrollBar HorizontalBar(const Box& data, int cx) const;
    ScrollBar VerticalBar(const Box& data, int cy) const;
    // Moves the origin so that the plot area starts at the bar position.
    void ScrollTo(int position, bool vertical, const Box& data);

    void SetLockAspect(bool lock) { m_lockAspect = lock; }
    bool GetLockAspect() const { return m_lockAspect; }
    void SetMargins(const Margins& m) { m_margins = m; }
    const Margins& GetMargins() const { return m_margins; }
    void SetScreenSize(int width, int height)
    {
        m_width = width;
        m_height = height;
    }

    int GetScreenWidth() const { return m_width; }
    int GetScreenHeight() const { return m_height; }
    int PlotWidth() const { return m_width - m_margins.left - m_margins.right; }
    int PlotHeight() const { return m_height - m_margins.top - m_margins.bottom; }
    double GetScaleX() const { return m_sx; }
    double GetScaleY() const { return m_sy; }
    double GetOriginX() const { return m_x0; }
    double GetOriginY() const { return m_y0; }
    double GetDesiredMinX() const { return m_desXMin; }
    double GetDesiredMaxX() const { return m_desXMax; }
    double GetDesiredMinY() const { return m_desYMin; }
    double GetDesiredMaxY() const { return m_desYMax; }

private:
    void Zoom(int px, int py, double factor);

    double m_sx = 1, m_sy = 1;
    double m_x0 = 0, m_y0 = 0;
    int m_width = 64, m_height = 64;
    double m_desXMin = 0, m_desXMax = 1, m_desYMin = 0, m_desYMax = 1;
    Margins m_margins;
    bool m_lockAspect = false;
};
