/*
 * Moves the Modbus group between live model and archive; after an import the table file is written
 * from the model, not from the imported text.
 */
#include "modbus/ModbusArchiveSection.h"

#include "modbus/Modbus.h"
#include "parameters/ParaFile.h"

#include <utility>

ModbusArchiveSection::ModbusArchiveSection(Modbus& modbus, ParaFile& table, ModbusExchangeOff::Switch exchange)
    : m_modbus(modbus), m_table(table), m_exchange(std::move(exchange))
{}

void ModbusArchiveSection::Export(ParaFile& archive, bool /*withModules*/)
{
    // Saved apart first: the archive's other sections may hold the same keys.
    ParaFile lines;
    m_modbus.Save(lines);
    for (std::size_t i = 0; i < lines.GetLineCount(); ++i)
        if (!lines.GetLine(i).empty())
            archive.AddLine(lines.GetLine(i));
}

bool ModbusArchiveSection::Import(ParaFile& body, bool /*withModules*/)
{
    // Stays in scope until SaveTable has returned, so the load and the rewrite both run under it.
    ModbusExchangeOff off(m_exchange);
    m_modbus.Load(body);
    return m_modbus.SaveTable(m_table);
}
