#include "modbus/ModbusDriverLink.h"

#include "driver/DoriVozevu.h"
#include "driver/IoModule.h"
#include "io/IoMapping.h"

#include <algorithm>
#include <cstring>

const IoModule* ModbusDriverLink::Primary() const
{
    const IoModule* module = m_mapping.FirstModule();
    return module != nullptr && module->m_driver != nullptr && module->m_handle != 0 ? module : nullptr;
}

bool ModbusDriverLink::HasModule()
{
    return Primary() != nullptr;
}

bool ModbusDriverLink::Send(const uint8_t* data, int size)
{
    const IoModule* module = Primary();
    return module != nullptr && module->m_driver->SendModbus(module->m_handle, data, size);
}

int ModbusDriverLink::ReadReply(uint8_t* destination, int maximum)
{
    const IoModule* module = Primary();
    if (module == nullptr || maximum <= 0)
        return 0;
    // The driver reports only whether a reply was there, not its length:
    // mark the bytes it did not write so the parser sees where the reply ends.
    uint8_t reply[256];
    const int size = std::min(maximum, static_cast<int>(sizeof reply));
    std::memset(reply, 0, sizeof reply);
    if (!module->m_driver->ReadModbusReply(module->m_handle, reply, size))
        return 0;
    std::memcpy(destination, reply, static_cast<size_t>(size));
    return size;
}
