#pragma once

#include "modbus/ModbusLink.h"

class IoMapping;
class IoModule;

// The exchange over the primary module of the I/O mapping's module list.
class ModbusDriverLink final : public ModbusLink {
public:
    explicit ModbusDriverLink(const IoMapping& mapping) : m_mapping(mapping) {}

    bool HasModule() override;
    bool Send(const uint8_t* data, int size) override;
    int ReadReply(uint8_t* destination, int maximum) override;

private:
    const IoModule* Primary() const;

    const IoMapping& m_mapping;
};
