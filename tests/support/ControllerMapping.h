#pragma once

#include "driver/CorvaneModule.h"
#include "io/IoMapping.h"

#include <cstdint>
#include <memory>

// Puts one motion controller (not opened) into mapping and numbers the pins;
// the controller stays owned by the mapping.
inline CorvaneModule* AddController(IoMapping& mapping, uint8_t lastMacByte = 0x55)
{
    auto controller = std::make_shared<CorvaneModule>();
    const uint8_t mac[6] = {0x00, 0x11, 0x22, 0x33, 0x44, lastMacByte};
    controller->m_mac.Set(mac);
    CorvaneModule* raw = controller.get();
    mapping.SetModule(controller);
    mapping.NumberPins();
    return raw;
}
