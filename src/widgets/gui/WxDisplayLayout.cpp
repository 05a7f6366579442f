#include "widgets/gui/WxDisplayLayout.h"

#include <wx/display.h>

int WxDisplayLayout::GetFromPoint(int x, int y) const
{
    return wxDisplay::GetFromPoint(wxPoint(x, y));
}

int WxDisplayLayout::GetCount() const
{
    return static_cast<int>(wxDisplay::GetCount());
}

void WxDisplayLayout::InstallIfNone()
{
    static WxDisplayLayout displays;
    if (!WindowRect::GetDisplayLayout())
        WindowRect::SetDisplayLayout(&displays);
}
