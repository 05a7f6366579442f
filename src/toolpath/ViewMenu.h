#pragma once

#include <string>
#include <vector>

class GuiParameters;

// The view's context menu: the view mode and how the machine is shown. The
// choices live in the GUI settings, so they are saved with them.
class ViewMenu {
public:
    enum Id {
        Id3d = 2001,
        IdTop = 2002,
        IdRight = 2003,
        IdFront = 2004,
        IdMachine = 2008,
        IdSimpleMachine = 2009,
    };

    struct Item {
        int id;
        std::string text; // English; translated when shown
        bool checked;
        bool separatorBefore;
    };

    static std::vector<Item> Items(const GuiParameters& gui);
    // Applies a choice; false for an id that is not in the menu.
    static bool Apply(int id, GuiParameters& gui);
};
