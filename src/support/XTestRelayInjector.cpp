/*
 * Passes the viewer's input on unchanged to the XTestInput it owns.
 */
#include "support/XTestRelayInjector.h"

#include "platform/XTestInput.h"

XTestRelayInjector::XTestRelayInjector(std::unique_ptr<XTestInput> input) : m_input(std::move(input))
{}

// Defined here because unique_ptr needs the complete XTestInput to delete it, and the header only
// declares the class.
XTestRelayInjector::~XTestRelayInjector() = default;

std::unique_ptr<XTestRelayInjector> XTestRelayInjector::Open()
{
    auto input = XTestInput::Open();
    // The methods below use m_input unchecked, so no injector is made without one.
    return input ? std::make_unique<XTestRelayInjector>(std::move(input)) : nullptr;
}

void XTestRelayInjector::MovePointer(int32_t x, int32_t y)
{
    m_input->MovePointer(x, y);
}

void XTestRelayInjector::Button(uint8_t button, bool down)
{
    m_input->Button(button, down);
}

void XTestRelayInjector::Wheel(int32_t amount)
{
    m_input->Wheel(amount);
}

void XTestRelayInjector::Key(uint32_t key, uint32_t character, bool down)
{
    m_input->Key(key, character, down);
}
