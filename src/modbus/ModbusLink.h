#pragma once

#include <cstdint>

// How a batch reaches the module that runs the Modbus line, and how its reply
// comes back. The module is looked up on every call, so a rebuilt module list
// never leaves a stale one behind.
class ModbusLink {
public:
    virtual ~ModbusLink() = default;
    // False when no module is there to carry the exchange.
    virtual bool HasModule() = 0;
    // Sends the batch as one module command; false when it was not sent.
    virtual bool Send(const uint8_t* data, int size) = 0;
    // Copies the waiting reply (at most `maximum` bytes) and forgets it; the
    // number of bytes copied, 0 when no reply is waiting.
    virtual int ReadReply(uint8_t* destination, int maximum) = 0;
};
