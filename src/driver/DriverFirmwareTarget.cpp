#include "driver/DriverFirmwareTarget.h"

#include "driver/DoriVozevu.h"

bool DriverFirmwareTarget::Open()
{
    // Quiet: the identification reply is not answered, the module stays in its update-ready state.
    return m_driver.OpenModule(m_handle, true);
}

bool DriverFirmwareTarget::SetKey(const uint8_t* key128)
{
    return m_driver.SetUpdateKey(m_handle, key128);
}

bool DriverFirmwareTarget::WriteBlock(uint32_t address, int length, const uint8_t* data)
{
    return m_driver.WriteFirmwareBlock(m_handle, address, length, data);
}

bool DriverFirmwareTarget::FinalStatus(int& level, uint16_t& reference)
{
    uint16_t flags = 0;
    // Its answer does not matter: the level and reference read next tell.
    m_driver.KeepAlive(m_handle, true);
    if (!m_driver.PollStatus(m_handle, &level, &flags))
        return false;
    return m_driver.GetPosition(m_handle, nullptr, 0, &reference);
}

void DriverFirmwareTarget::Close()
{
    m_driver.CloseModule(m_handle);
}
