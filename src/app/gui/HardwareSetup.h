#pragma once

#include "realmachine/gui/HardwareDialog.h"

#include <string>

class Clock;
class MachineHardware;
class ParaFile;
class SettingsStore;
class wxWindow;

// The hardware set-up dialog ("Select Controller Hardware") over the
// program's machine hardware: its network, module list, the parameter and
// mapping tables, the firmware folder and the modules' test dialogs.
class HardwareSetup {
public:
    struct Files {
        ParaFile& parameters;
        ParaFile& mapping;
        std::string firmwareFolder;
    };

    HardwareSetup(MachineHardware& hardware, SettingsStore& store, Files files, Clock& clock);

    HardwareDialog::Services Services();
    // Shows the dialog over parent (GUI thread) and applies or restores the
    // choice; true when a new primary module was applied.
    bool Show(wxWindow* parent);

private:
    MachineHardware& m_hardware;
    SettingsStore& m_store;
    Files m_files;
    Clock& m_clock;
};
