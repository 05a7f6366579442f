#pragma once

#include <optional>
#include <string>
#include <vector>

class AxisMapping;
class IoMapping;

// What the hot-key dialog shows of the mapped inputs: the inputs an operator
// can pick (those on a pin) and, for one input, its name, module and pin.
class HardwareSignals {
public:
    struct Choice {
        int number = 0;
        std::string text; // "#I12 Probe"
    };
    struct Shown {
        std::string name;
        std::string module; // empty when no module carries the pin
        std::string pin;    // empty when the input has no pin
    };

    HardwareSignals(const IoMapping& mapping, const AxisMapping& axes) : m_mapping(mapping), m_axes(axes) {}

    // Inputs on a pin, in number order.
    std::vector<Choice> Choices() const;
    // Nothing when the input does not exist.
    std::optional<Shown> Describe(int number) const;
    // "name on module:pin" for an assignment row; empty for an input that
    // does not exist.
    std::string RowText(int number) const;

private:
    const IoMapping& m_mapping;
    const AxisMapping& m_axes;
};
