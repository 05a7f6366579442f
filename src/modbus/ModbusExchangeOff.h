#pragma once

#include <functional>
#include <utility>

// Switches the Modbus exchange off for as long as it lives and on again when
// it goes, also when the work in between throws: the model may change only
// while no poll can touch it.
class ModbusExchangeOff {
public:
    using Switch = std::function<void(bool on)>;

    explicit ModbusExchangeOff(Switch exchange) : m_exchange(std::move(exchange))
    {
        if (m_exchange)
            m_exchange(false);
    }
    ~ModbusExchangeOff()
    {
        if (m_exchange)
            m_exchange(true);
    }
    ModbusExchangeOff(const ModbusExchangeOff&) = delete;
    ModbusExchangeOff& operator=(const ModbusExchangeOff&) = delete;

private:
    Switch m_exchange;
};
