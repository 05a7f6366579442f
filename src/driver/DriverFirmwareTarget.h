/*
 * Passes the steps of a firmware transfer on to the driver facade, adding the handle of the one
 * module it is for.
 */
#pragma once

#include "driver/FirmwareTarget.h"

class DoriVozevu;

// Firmware transfer to one module through the driver facade.
class DriverFirmwareTarget : public FirmwareTarget {
public:
    DriverFirmwareTarget(DoriVozevu& driver, uint32_t handle) : m_driver(driver), m_handle(handle) {}

    bool Open() override;
    bool SetKey(const uint8_t* key128) override;
    bool WriteBlock(uint32_t address, int length, const uint8_t* data) override;
    bool FinalStatus(int& level, uint16_t& reference) override;
    void Close() override;

private:
    // Held by reference: the driver must outlive this object.
    DoriVozevu& m_driver;
    uint32_t m_handle;
};
