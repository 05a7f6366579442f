#pragma once

// Module kind codes from a module's identification (IoModule::CheckFirmware).
enum ModuleKind : int {
    MODULE_NOT_ACCEPTED = 0,
    MODULE_FIRMWARE_TOO_OLD = 1,
    MODULE_MOTION_CONTROLLER = 2, // CorvaneModule
    MODULE_BREAKOUT = 3,          // LumarkModule
    MODULE_HALVORN = 4,           // LumarkModule
    MODULE_HANDSET_1 = 5,         // DravelModule variant 0
    MODULE_HANDSET_2 = 6,         // DravelModule variant 1
    MODULE_BREAKOUT_2 = 7,        // Lumark2Module
    MODULE_SMALL_CONTROLLER = 8,  // SepralModule
    MODULE_IO_EXTENSION = 9,      // IoExtModule
};
