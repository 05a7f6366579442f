/*
 * Keeps the exchange off while the dialog runs and until a cancelled edit has been undone by a
 * reload, which holds the table's guard mutex.
 */
#include "modbus/ModbusEditSession.h"

#include "foundation/LogMessage.h"
#include "modbus/Modbus.h"
#include "parameters/ParaFile.h"

#include <mutex>

bool ModbusEditSession::Run(const ModbusExchangeOff::Switch& exchange, const Dialog& dialog)
{
    ModbusExchangeOff off(exchange);
    const bool confirmed = dialog();
    if (!confirmed) {
        std::lock_guard<std::mutex> lock(m_table.Guard());
        m_modbus.Load(m_table);
        LogMessage(LogUserActions | LogMessageLevel, "Modbus configuration cancelled, table reloaded");
    }
    return confirmed;
}
