/*
 * Maps menu items and the sections of a parameter archive to the numbers of the user rights that
 * guard them. Both lookups are plain switches without state, and 0 means that no right is needed.
 * Several section cases go through the item lookup, so an import asks for the same right as the
 * menu item of that group. The check itself is the caller's: the section gate of the settings menu
 * lets a group pass on 0 and otherwise asks the host for the right.
 */
#include "mainwindow/gui/MenuRights.h"

#include "import/DxfImportContext.h"
#include "parameters/ParameterSections.h"

int MenuRights::RightOf(MainMenuBar::Item item)
{
    using I = MainMenuBar::Item;
    switch (item) {
    case I::FileOpen:
        return OpenNcFile;
    case I::CreateNcFile:
        return CreateNcFile;
    case I::ImportDrawing:
        return OpenDrawing;
    case I::ImportSettings:
        return ImportSettings;
    case I::ExportSettings:
        return ExportSettings;
    case I::Quit:
        return Quit;
    case I::ConfigMachine:
        return ConfigMachine;
    case I::Offsets:
        return 10020200;
    case I::Tools:
        return 10020300;
    case I::Hardware:
        return 10020400;
    case I::Camera:
        return ConfigCamera;
    case I::Modbus:
        return Modbus;
    case I::RemoteSupport:
        return RemoteSupport;
    case I::Hotkeys:
        return 10020600;
    case I::Macros:
        return 10020700;
    case I::Users:
        return ConfigUser;
    case I::Language:
        return 10021000;
    case I::CalibPwm:
        return 10021100;
    case I::AxisCompensation:
        return 10021200;
    case I::SpindleMapping:
        return 10021300;
    case I::GuiSettings:
        return 10021500;
    case I::Login:
        return UserLogin;
    case I::Logout:
        return UserLogout;
    case I::CheckUpdates:
        return 10040100;
    case I::SupportRequest:
        return 10040200;
    case I::LogfileOptions:
        return 10040300;
    case I::UserManual:
        return 10050100;
    case I::ReferenceManual:
        return 10050200;
    case I::About:
        return 10050300;
    // These fall through to the common 0 below. The switch has no default label, so a compiler
    // that warns about unhandled enum values points out a new item left without a case.
    case I::FileClose:
    case I::OnlineHelp:
    case I::Count:
        break;
    }
    return 0;
}

// Compares the whole value, so it expects one section flag at a time; a mask of several sections
// is not taken apart. PS::Icons, for example, goes through Item::Macros and gives 10020700.
int MenuRights::RightOfSection(int flag)
{
    namespace PS = ParameterSections;
    // An archive's keys that need the machine right whatever group carries
    // them (the external editor, the remote-support server) are asked for
    // with the machine group's flag.
    static_assert(RemoteSupport == ConfigMachine);
    switch (flag) {
    case PS::MachineParameters:
    case PS::IoMapping:
    case PS::ModuleAddresses:
    case PS::Logic:
    case PS::Modbus:
        return ConfigMachine;
    case PS::Offsets:
        return RightOf(MainMenuBar::Item::Offsets);
    case PS::ToolList:
        return RightOf(MainMenuBar::Item::Tools);
    case PS::Hotkeys:
        return RightOf(MainMenuBar::Item::Hotkeys);
    case PS::Macros:
    case PS::Icons: // the icons of the macro buttons
        return RightOf(MainMenuBar::Item::Macros);
    case PS::PitchCompensation:
        return RightOf(MainMenuBar::Item::SpindleMapping);
    case PS::GuiParameters:
        return RightOf(MainMenuBar::Item::GuiSettings);
    case PS::ImportFilter: // the filter set-up of the drawing import
        return SetupDxfFilterRight;
    default:
        return 0;
    }
}
