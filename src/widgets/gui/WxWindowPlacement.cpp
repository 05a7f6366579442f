/*
 * Passes each query and change straight on to the wrapped top-level window.
 */
#include "widgets/gui/WxWindowPlacement.h"

#include <wx/toplevel.h>

bool WxWindowPlacement::IsShownOnScreen() const
{
    return m_window.IsShownOnScreen();
}

bool WxWindowPlacement::IsMaximised() const
{
    return m_window.IsMaximized();
}

void WxWindowPlacement::GetRect(int& x, int& y, int& width, int& height) const
{
    // For a top-level window this is the outer frame in screen coordinates, which matches what
    // Move and SetSize take.
    const wxRect r = m_window.GetRect();
    x = r.x;
    y = r.y;
    width = r.width;
    height = r.height;
}

void WxWindowPlacement::Move(int x, int y)
{
    m_window.Move(x, y);
}

void WxWindowPlacement::SetSize(int width, int height)
{
    m_window.SetSize(width, height);
}

void WxWindowPlacement::Maximise()
{
    m_window.Maximize(true);
}
