/*
 * Puts decisions taken elsewhere onto the widgets below a root window: flags from ControlEnabling,
 * the axes in use from AxisMapping and answers of a rights callback. The functions keep no state
 * and look every widget up by name on each call, so they can be repeated whenever a rule changes.
 * Showing and enabling are separate in wxWidgets: ShowUsedJogAxes only shows or hides the jog
 * buttons, ApplyJogButtons only enables or greys them, and neither undoes the other.
 */
#include "mainwindow/gui/FrameEnabling.h"

#include "mainwindow/ControlEnabling.h"
#include "mainwindow/FrameOverrides.h"
#include "mainwindow/PartCounter.h"
#include "parameters/AxisMapping.h"

#include <wx/window.h>

namespace {

void EnableNamed(wxWindow& root, const char* name, bool enable)
{
    // The search gives null when nothing below root bears the name; such a widget is passed over
    // silently.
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
    // The row number in pairs is also the index into enabling.jog, so both must keep the same axis
    // order. Index 5, for example, switches ID_JOGCCCW and ID_JOGCCW, the two directions of C.
    for (int axis = 0; axis < ControlEnabling::NumJogAxes; ++axis)
        for (const char* name : pairs[axis])
            EnableNamed(root, name, enabling.jog[static_cast<size_t>(axis)]);
    // One flag serves all four diagonals, as each moves X and Y together.
    for (const char* name : {"ID_XUPYUP", "ID_XDOWNYUP", "ID_XDOWNYDOWN", "ID_XUPYDOWN"})
        EnableNamed(root, name, enabling.jogDiagonal);
    EnableNamed(root, "ID_TOGGLEBUTTON4", enabling.park);
    EnableNamed(root, "ID_TOGGLEBUTTON5", enabling.zero);
}

void FrameEnabling::ShowUsedJogAxes(wxWindow& root, const AxisMapping& mapping)
{
    // Axis-name index (3 Z .. 9 W), its buttons and its letter; U and V share "U/V".
    static const struct {
        int name;
        const char* buttons[2];
        // Null where no letter belongs to the axis alone; the shared one is set after the loop.
        const char* label;
    } axes[] = {
        {3, {"ID_JOGZDOWN", "ID_JOGZUP"}, "ID_STATICTEXT2"}, {4, {"ID_JOGACCW", "ID_JOGACW"}, "ID_STATICTEXT13"},
        {5, {"ID_JOGBCCW", "ID_JOGBCW"}, "ID_STATICTEXT12"}, {6, {"ID_JOGCCCW", "ID_JOGCCW"}, "ID_STATICTEXT26"},
        {7, {"ID_JOGUDOWN", "ID_JOGUUP"}, nullptr},          {8, {"ID_JOGVDOWN", "ID_JOGVUP"}, nullptr},
        {9, {"ID_JOGWDOWN", "ID_JOGWUP"}, "ID_STATICTEXT3"}};
    auto show = [&root](const char* name, bool on) {
        if (wxWindow* w = wxWindow::FindWindowByName(name, &root))
            w->Show(on);
    };
    for (const auto& axis : axes) {
        const bool used = mapping.IsNameUsed(axis.name);
        for (const char* button : axis.buttons)
            show(button, used);
        if (axis.label)
            show(axis.label, used);
    }
    // Set once from both axes: with U used and V unused, a per-axis pass would show it for 7 and
    // hide it again for 8.
    show("ID_STATICTEXT25", mapping.IsNameUsed(7) || mapping.IsNameUsed(8));
}

void FrameEnabling::ApplyMacroControls(wxWindow& root, const ControlEnabling& enabling)
{
    EnableNamed(root, "ID_LISTCTRL5", enabling.macroList);
    EnableNamed(root, "ID_BUTTON6", enabling.macroInvoke);
    EnableNamed(root, "ID_BUTTON10", enabling.macroAbort);
}

void FrameEnabling::ApplyOverrideRights(wxWindow& root, const std::function<bool(int)>& right)
{
    // An empty callback counts as a missing right; the test comes first because calling an empty
    // std::function throws.
    const bool feed = right && right(FrameOverrides::RightOverrideFeed);
    const bool spindle = right && right(FrameOverrides::RightOverrideSpindle);
    for (const char* name : {"ID_SLIDER2", "ID_BUTTON9"})
        EnableNamed(root, name, feed);
    for (const char* name : {"ID_SLIDER1", "ID_SLIDER3", "ID_BUTTON8", "ID_BUTTON15"})
        EnableNamed(root, name, spindle);
}

void FrameEnabling::ApplyResetRights(wxWindow& root, const std::function<bool(int)>& right, bool hoursCounted)
{
    // Evaluated from left to right, so the right is not even asked for before the hours are
    // counted.
    EnableNamed(root, "ID_BUTTON2", hoursCounted && right && right(RightResetTimer));
    EnableNamed(root, "ID_BUTTON11", right && right(PartCounter::ResetRight));
}
