/*
 * Takes over a window's geometry only after checking it, so every early return in Set leaves the
 * invalid state from Invalidate.
 */
#include "parameters/WindowRect.h"

void WindowRect::Invalidate()
{
    width = height = -1;
    x = y = 0;
    maximised = false;
    valid = false;
}

void WindowRect::Set(int w, int h, int px, int py, bool isMaximised, const DisplayLayout* displays)
{
    // Clears the maximised flag too, so the new flag must be stored after it.
    Invalidate();
    maximised = isMaximised;
    if (!OnDisplay(displays, px, py))
        return;
    if (w <= 9 || h <= 9)
        return;
    width = w;
    height = h;
    x = px;
    y = py;
    valid = true;
}

bool WindowRect::OnDisplay(const DisplayLayout* displays, int x, int y)
{
    if (!displays)
        return true;
    const int d = displays->GetFromPoint(x, y);
    return d >= 0 && d < displays->GetCount();
}
