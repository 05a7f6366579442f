#pragma once

// Mouse picking in the picture preview: a rectangle for the crop or a point
// for the monochrome colour. Window coordinates in, image corners out.
class BitmapPick {
public:
    struct Point {
        int x = 0, y = 0;
    };

    // Clears the done flag; with rectangle the next drag draws an outline.
    void Arm(bool rectangle)
    {
        m_done = false;
        m_picking = rectangle;
    }
    bool Done() const { return m_done; }
    bool Picking() const { return m_picking; }
    // The outline is drawn only while a rectangle is being dragged.
    bool ShowsOutline() const { return m_picking && m_dragging; }

    void LeftDown(int x, int y);
    // True when the outline moved and the window must be repainted.
    bool Move(int x, int y);
    void LeftUp(int x, int y);

    Point Click() const { return m_click; }
    Point First() const { return m_first; }
    Point Second() const { return m_second; }
    // Both corners in image pixels: window pixels / scale, truncated; a
    // scale of 0 gives (0, 0) for both.
    void Selection(double scale, Point& first, Point& second) const;

private:
    bool m_done = false;
    bool m_picking = false;
    bool m_dragging = false;
    Point m_click, m_first, m_second;
};
