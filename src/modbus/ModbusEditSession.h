#pragma once

#include "modbus/ModbusExchangeOff.h"

#include <functional>

class Modbus;
class ParaFile;

// An operator's edit of the Modbus model in its dialog, which changes the
// model directly: the exchange is off while the dialog runs; a confirmed
// dialog has written the table file itself, a cancelled one is undone by
// loading the table file again. The exchange then comes back on and
// rebuilds its schedule from the model as it now is.
class ModbusEditSession {
public:
    // Runs the dialog; true when the operator confirmed it and its settings
    // were applied.
    using Dialog = std::function<bool()>;

    ModbusEditSession(Modbus& modbus, ParaFile& table) : m_modbus(modbus), m_table(table) {}

    // True when the dialog was confirmed.
    bool Run(const ModbusExchangeOff::Switch& exchange, const Dialog& dialog);

private:
    Modbus& m_modbus;
    ParaFile& m_table;
};
