/*
 * Exercises the view menu against a bare GuiParameters, with no window or event loop. Items turns
 * the parameters into the list of entries with their checks, and Apply carries a chosen id back
 * into the parameters. The tests set the fields they depend on, apply ids, then compare both the
 * fields and the ids that come back checked. Apply's result tells a menu id from a stranger, and a
 * stranger must leave the fields as they were.
 */
#include <gtest/gtest.h>

#include "parameters/GuiParameters.h"
#include "toolpath/ViewMenu.h"
#include "toolpath/ViewState.h"

namespace {
std::vector<int> Checked(const GuiParameters& gui)
{
    std::vector<int> ids;
    for (const ViewMenu::Item& i : ViewMenu::Items(gui))
        if (i.checked)
            ids.push_back(i.id);
    return ids;
}
} // namespace

TEST(ViewMenuTest, EachModeItemSetsItsModeAndIsTheOnlyModeChecked)
{
    const struct {
        int id, mode;
    } cases[] = {{ViewMenu::IdTop, ViewState::ViewTop},
                 {ViewMenu::IdRight, ViewState::ViewRight},
                 {ViewMenu::IdFront, ViewState::ViewFront},
                 {ViewMenu::Id3d, ViewState::View3d}};
    GuiParameters gui;
    // With both switches off the machine items add nothing to the checked ids, so the list must
    // hold the mode's id alone.
    gui.showMachine = false;
    gui.simpleMachine = false;
    for (const auto& c : cases) {
        ASSERT_TRUE(ViewMenu::Apply(c.id, gui));
        EXPECT_EQ(gui.viewMode, c.mode) << c.id;
        EXPECT_EQ(Checked(gui), std::vector<int>{c.id}) << c.id;
    }
}

TEST(ViewMenuTest, MachineItemsToggleTheirSwitchesOnly)
{
    GuiParameters gui;
    gui.viewMode = ViewState::ViewFront;
    gui.showMachine = false;
    gui.simpleMachine = true;
    ASSERT_TRUE(ViewMenu::Apply(ViewMenu::IdMachine, gui));
    EXPECT_TRUE(gui.showMachine);
    EXPECT_TRUE(gui.simpleMachine);
    ASSERT_TRUE(ViewMenu::Apply(ViewMenu::IdSimpleMachine, gui));
    EXPECT_FALSE(gui.simpleMachine);
    // The ids come in menu order, so the view mode precedes the machine item.
    EXPECT_EQ(Checked(gui), (std::vector<int>{ViewMenu::IdFront, ViewMenu::IdMachine}));
    ASSERT_TRUE(ViewMenu::Apply(ViewMenu::IdMachine, gui));
    EXPECT_FALSE(gui.showMachine);
    EXPECT_EQ(gui.viewMode, ViewState::ViewFront);
}

TEST(ViewMenuTest, LayoutAndUnknownIds)
{
    GuiParameters gui;
    const auto items = ViewMenu::Items(gui);
    std::vector<int> ids;
    for (const auto& i : items)
        ids.push_back(i.id);
    EXPECT_EQ(ids, (std::vector<int>{2001, 2002, 2003, 2004, 2008, 2009}));
    // One separator, between the view modes and the machine items.
    for (const auto& i : items)
        EXPECT_EQ(i.separatorBefore, i.id == ViewMenu::IdMachine) << i.id;

    gui.viewMode = ViewState::ViewRight;
    const bool machine = gui.showMachine, simple = gui.simpleMachine;
    // 2005 and 2007 fall in the gap between 2004 and 2008, 2000 and 2010 just outside either end.
    for (int id : {0, 2000, 2005, 2007, 2010}) {
        EXPECT_FALSE(ViewMenu::Apply(id, gui)) << id;
        EXPECT_EQ(gui.viewMode, ViewState::ViewRight);
        EXPECT_EQ(gui.showMachine, machine);
        EXPECT_EQ(gui.simpleMachine, simple);
    }
}
