/*
 * Tracks a left-button drag in window coordinates and converts its corners to image pixels on
 * request. Releasing the button disarms the rectangle, so later presses leave the corners alone
 * until the next Arm.
 */
#include "import/BitmapPick.h"

void BitmapPick::LeftDown(int x, int y)
{
    m_dragging = true;
    if (m_picking)
        m_first = {x, y};
}

bool BitmapPick::Move(int x, int y)
{
    if (!ShowsOutline())
        return false;
    m_second = {x, y};
    return true;
}

void BitmapPick::LeftUp(int x, int y)
{
    m_dragging = false;
    m_done = true;
    m_click = {x, y};
    if (m_picking) {
        m_second = {x, y};
        m_picking = false;
    }
}

void BitmapPick::Selection(double scale, Point& first, Point& second) const
{
    if (scale == 0) {
        first = second = {};
        return;
    }
    // At scale 2 a window x of 151 gives 75.
    const auto image = [scale](Point p) {
        return Point{static_cast<int>(p.x * (1 / scale)), static_cast<int>(p.y * (1 / scale))};
    };
    first = image(m_first);
    second = image(m_second);
}
