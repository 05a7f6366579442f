#pragma once

#include "mainwindow/gui/MainMenuBar.h"

// The right that guards each menu item, each by the item's own node of the
// rights tree. 0: the item needs no right.
class MenuRights {
public:
    static int RightOf(MainMenuBar::Item item);
    // The right of the dialog that edits a group of a parameter archive
    // (ParameterSections); an import takes the group only with it.
    static int RightOfSection(int flag);

    static constexpr int OpenNcFile = 10010101;
    static constexpr int CreateNcFile = 10010103;
    static constexpr int OpenDrawing = 10010200;
    static constexpr int ImportSettings = 10010500;
    static constexpr int ExportSettings = 10010600;
    static constexpr int Quit = 10010700;
    static constexpr int ConfigUser = 10020800;
    static constexpr int UserLogin = 10030100;
    static constexpr int UserLogout = 10030200;
    static constexpr int ConfigMachine = 10020100;
    static constexpr int ConfigCamera = 10020500;
    // Modbus registers rewire machine signals, and a remote supporter takes
    // over the machine: both need the right of the machine configuration.
    static constexpr int Modbus = ConfigMachine;
    static constexpr int RemoteSupport = ConfigMachine;
};
