#include "mainwindow/gui/FrameEnabling.h"

#include "mainwindow/ControlEnabling.h"
#include "mainwindow/FrameOverrides.h"

#include <wx/window.h>

namespace {

void EnableNamed(wxWindow& root, const char* name, bool enable)
{
    if (wxWindow* w = wxWindow::FindWindowByName(name, &root))
        w->Enable(enable);
}

} // namespace

void FrameEnabling::ApplyJogButtons(wxWindow& root, const ControlEnabling& enabling)
{
    // Both buttons of each axis, in the order X Y Z A B C U V W.
    static const char* const pairs[ControlEnabling::NumJogAxes][2] = {
        {"ID_JOGXUP", "ID_JOGXDOWN"}, {"ID_JOGYUP", "ID_JOGYDOWN"}, {"ID_JOGZUP", "ID_JOGZDOWN"},
        {"ID_JOGACCW", "ID_JOGACW"},  {"ID_JOGBCCW", "ID_JOGBCW"},  {"ID_JOGCCCW", "ID_JOGCCW"},
        {"ID_JOGUUP", "ID_JOGUDOWN"}, {"ID_JOGVUP", "ID_JOGVDOWN"}, {"ID_JOGWUP", "ID_JOGWDOWN"}};
    for (int axis = 0; axis < ControlEnabling::NumJogAxes; ++axis)
        for (const char* name : pairs[axis])
            EnableNamed(root, name, enabling.jog[static_cast<size_t>(axis)]);
    for (const char* name : {"ID_XUPYUP", "ID_XDOWNYUP", "ID_XDOWNYDOWN", "ID_XUPYDOWN"})
        EnableNamed(root, name, enabling.jogDiagonal);
    EnableNamed(root, "ID_TOGGLEBUTTON4", enabling.park);
    EnableNamed(root, "ID_TOGGLEBUTTON5", enabling.zero);
}

void FrameEnabling::ApplyOverrideRights(wxWindow& root, const std::function<bool(int)>& right)
{
    const bool feed = right && right(FrameOverrides::RightOverrideFeed);
    const bool spindle = right && right(FrameOverrides::RightOverrideSpindle);
    for (const char* name : {"ID_SLIDER2", "ID_BUTTON9"})
        EnableNamed(root, name, feed);
    for (const char* name : {"ID_SLIDER1", "ID_SLIDER3", "ID_BUTTON8", "ID_BUTTON15"})
        EnableNamed(root, name, spindle);
}
