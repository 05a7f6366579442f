#include "parameters/WindowRect.h"

#include <atomic>

namespace {
std::atomic<const DisplayLayout*> g_displays{nullptr};
}

void WindowRect::SetDisplayLayout(const DisplayLayout* layout)
{
    g_displays.store(layout);
}

const DisplayLayout* WindowRect::GetDisplayLayout()
{
    return g_displays.load();
}

void WindowRect::Invalidate()
{
    width = height = -1;
    x = y = 0;
    maximised = false;
    valid = false;
}

void WindowRect::Set(int w, int h, int px, int py, bool isMaximised)
{
    Invalidate();
    maximised = isMaximised;
    if (!OnDisplay(px, py))
        return;
    if (w <= 9 || h <= 9)
        return;
    width = w;
    height = h;
    x = px;
    y = py;
    valid = true;
}

bool WindowRect::OnDisplay(int x, int y)
{
    const DisplayLayout* displays = g_displays.load();
    if (!displays)
        return true;
    const int d = displays->GetFromPoint(x, y);
    return d >= 0 && d < displays->GetCount();
}
