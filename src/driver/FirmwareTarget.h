#pragma once

#include <cstdint>

// The module end of a firmware transfer (the driver, or a fake in tests).
class FirmwareTarget {
public:
    virtual ~FirmwareTarget() = default;

    virtual bool Open() = 0;
    virtual bool SetKey(const uint8_t* key128) = 0;
    virtual bool WriteBlock(uint32_t address, int length, const uint8_t* data) = 0;
    // After the last block: waits for every block's acknowledgement, then
    // reports the module's buffer level and the reference of its last status.
    virtual bool FinalStatus(int& level, uint16_t& reference) = 0;
    virtual void Close() = 0;
};
