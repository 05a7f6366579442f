#include "support/XTestRelayInjector.h"

#include "platform/XTestInput.h"

void XTestRelayInjector::MovePointer(int32_t x, int32_t y)
{
    m_input.MovePointer(x, y);
}

void XTestRelayInjector::Button(uint8_t button, bool down)
{
    m_input.Button(button, down);
}

void XTestRelayInjector::Wheel(int32_t amount)
{
    m_input.Wheel(amount);
}

void XTestRelayInjector::Key(uint32_t key, uint32_t character, bool down)
{
    m_input.Key(key, character, down);
}
