#pragma once

#include <memory>

class DravelModule;
class HandWheelKeys;
class HotkeyHost;

// Builds the hand-set logic for a network hand-set module; registered by
// whoever provides that logic.
class HandWheelFactory {
public:
    virtual ~HandWheelFactory() = default;
    virtual std::unique_ptr<HandWheelKeys> Create(HotkeyHost* host, DravelModule& module) = 0;
};
