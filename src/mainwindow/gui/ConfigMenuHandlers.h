#pragma once

#include "mainwindow/gui/ConfigDialogBinding.h"
#include "toolpath/GcgMaterial.h"
#include "tools/gui/MaterialColourPicker.h"

#include <utility>

class MainMenuBar;
class MenuHost;
class ToolChanger;

// The configuration menu's dialogs: "Machine...", "Offsets...", "Tools...",
// "GUI-Settings" and the calibration's "Axis Compensation" and "Spindle
// mapping". Each refuses while the machine runs, keeps hot keys off while
// its dialog is open, and on Save stores what the dialog changed.
class ConfigMenuHandlers {
public:
    ConfigMenuHandlers(MenuHost& host, MainMenuBar& menus);
    // Binds the items to the handlers below.
    void Bind();
    // "Tools..." reads "Materials..." on plasma and waterjet machines.
    void LabelToolsFor(int machineKind);
    // The live I/O mapping and the languages of "Machine...".
    void BindConfigDialog(ConfigDialogBinding binding) { m_configBinding = std::move(binding); }

    void OnMachine();
    void OnOffsets();
    // The tool list; usedOnly: only the tools the program uses ("Used Tools").
    // Its "Move ATC to tool" moves this changer (none: the button stays hidden).
    void ShowToolList(bool usedOnly);
    void UseToolChanger(ToolChanger* changer) { m_changer = changer; }
    void OnGuiSettings();
    void OnAxisCompensation();
    void OnSpindleMapping();

private:
    MenuHost& m_host;
    MainMenuBar& m_menus;
    // The variables page opens as it was left.
    bool m_showAllVariables = false;
    int m_shownAxisItem = 0; // the axes page's selector, kept between openings
    ConfigDialogBinding m_configBinding;
    ToolChanger* m_changer = nullptr;
    // Tool path colours come from the tool-path view's material table.
    GcgMaterial m_materials;
    MaterialColourPicker m_colours{m_materials};
};
