/*
 * Builds the context menu's entries from the GUI settings and writes a chosen entry back into
 * them. Both directions walk the same table of view modes, so a mode added there is listed, ticked
 * and applied without further code, while the two machine switches are coded by hand in each
 * function.
 */
#include "toolpath/ViewMenu.h"

#include "foundation/TextMark.h"
#include "parameters/GuiParameters.h"
#include "toolpath/ViewState.h"

namespace {
struct ModeItem {
    int id;
    const char* text;
    int mode;
};
constexpr ModeItem Modes[] = {
    {ViewMenu::Id3d, TextMark("3D-View"), ViewState::View3d},
    {ViewMenu::IdTop, TextMark("Top-View"), ViewState::ViewTop},
    {ViewMenu::IdRight, TextMark("Right View"), ViewState::ViewRight},
    {ViewMenu::IdFront, TextMark("Front-View"), ViewState::ViewFront},
};
} // namespace

std::vector<ViewMenu::Item> ViewMenu::Items(const GuiParameters& gui)
{
    std::vector<Item> items;
    for (const ModeItem& m : Modes)
        items.push_back({m.id, m.text, gui.viewMode == m.mode, false});
    items.push_back({IdMachine, TextMark("Machine"), gui.showMachine, true});
    items.push_back({IdSimpleMachine, TextMark("simple Machine"), gui.simpleMachine, false});
    return items;
}

bool ViewMenu::Apply(int id, GuiParameters& gui)
{
    for (const ModeItem& m : Modes)
        if (m.id == id) {
            // The next frame frames the program in the new mode.
            gui.viewMode = m.mode;
            return true;
        }
    // The machine entries are switches, so choosing one twice restores it; a mode chosen twice
    // stays.
    if (id == IdMachine)
        gui.showMachine = !gui.showMachine;
    else if (id == IdSimpleMachine)
        gui.simpleMachine = !gui.simpleMachine;
    else
        return false;
    return true;
}
