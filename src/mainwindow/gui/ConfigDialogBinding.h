#pragma once

#include "config/ConfigSaver.h"

#include <functional>

class AxisOptionsDialog;
class ConfigDialog;

// What the machine configuration dialog edits besides the settings records,
// given by the application: `bind` hands the dialog the live I/O mapping and
// the language catalogs; `writeMapping` fills the mapping table on Save
// (none: the table keeps the signals it holds); `bindAxisOptions` gives each
// row's advanced options the Modbus devices.
struct ConfigDialogBinding {
    std::function<void(ConfigDialog&)> bind;
    std::function<void(AxisOptionsDialog&)> bindAxisOptions;
    ConfigSaver::MappingWriter writeMapping;
};
