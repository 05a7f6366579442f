#pragma once

// Where the desktop's displays are; the GUI binds the real screens into its
// GUI parameters.
class DisplayLayout {
public:
    virtual ~DisplayLayout() = default;
    // Index of the display that contains the point, negative when none.
    virtual int GetFromPoint(int x, int y) const = 0;
    virtual int GetCount() const = 0;
};

// The remembered geometry of one window.
class WindowRect {
public:
    int width = -1;
    int height = -1;
    int x = 0;
    int y = 0;
    bool maximised = false;
    bool valid = false;

    // Stores the rectangle when its position lies on one of `displays` and
    // both sides are 10 pixels or more; otherwise leaves it invalid. The
    // maximised flag is kept either way.
    void Set(int w, int h, int px, int py, bool isMaximised, const DisplayLayout* displays);
    void Invalidate();

    // True when the point lies on one of the displays (always without a layout).
    static bool OnDisplay(const DisplayLayout* displays, int x, int y);
};
