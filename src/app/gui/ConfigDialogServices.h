#pragma once

#include "mainwindow/gui/ConfigDialogBinding.h"

class LanguageLoader;
class MachineHardware;

// The machine configuration dialog's live parts in the application: the I/O
// page edits the machine hardware's mapping (with its Modbus devices, logic
// and driver) and Save writes it to the mapping table; the general page
// offers the catalogs of the language folder and loads the one chosen.
class ConfigDialogServices {
public:
    // Both must outlive every dialog the binding opens.
    static ConfigDialogBinding Make(MachineHardware& hardware, LanguageLoader& language);
};
