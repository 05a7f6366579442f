/*
 * Answers display queries through wxDisplay.
 */
#include "widgets/gui/WxDisplayLayout.h"

#include "parameters/GuiParameters.h"

#include <wx/display.h>

int WxDisplayLayout::GetFromPoint(int x, int y) const
{
    // Gives wxNOT_FOUND (-1) for a point on no display.
    return wxDisplay::GetFromPoint(wxPoint(x, y));
}

int WxDisplayLayout::GetCount() const
{
    return static_cast<int>(wxDisplay::GetCount());
}

void WxDisplayLayout::BindIfNone(GuiParameters& gui)
{
    // Static, so that the address handed out below stays valid after the return.
    static const WxDisplayLayout displays; // no state: one serves every record
    if (!gui.GetDisplayLayout())
        gui.BindDisplayLayout(&displays);
}
