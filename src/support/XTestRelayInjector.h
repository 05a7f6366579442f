#pragma once

#include "support/RelayInputInjector.h"

#include <memory>

class XTestInput;

// Injects the viewer's input as X input events.
class XTestRelayInjector final : public RelayInputInjector {
public:
    explicit XTestRelayInjector(std::unique_ptr<XTestInput> input);
    ~XTestRelayInjector() override;
    // None without an X display: the session is then view only.
    static std::unique_ptr<XTestRelayInjector> Open();
    void MovePointer(int32_t x, int32_t y) override;
    void Button(uint8_t button, bool down) override;
    void Wheel(int32_t amount) override;
    void Key(uint32_t key, uint32_t character, bool down) override;

private:
    std::unique_ptr<XTestInput> m_input;
};
