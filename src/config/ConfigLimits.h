#pragma once

#include <optional>
#include <string>
#include <string_view>

// What some ranges depend on: the velocity unit the axis page shows
// (60 per minute), and an inside home switch, which lets the home offsets go
// below 0.
struct ConfigLimitsContext {
    double velocityFactor = 1;
    bool insideHomeSwitch = false;
};

// The range each number of the machine configuration accepts, by the
// setting's key, and the refusal that names the field. One table for the
// dialog's typing filters and for the check before anything is saved.
class ConfigLimits {
public:
    struct Range {
        double min = 0;
        double max = 0;
    };
    using Context = ConfigLimitsContext;

    static std::optional<Range> Of(std::string_view key, const Context& context = {});

    // The one reading of a number typed into the configuration: the whole
    // text, blanks around it aside, as every number field reads it; nothing
    // for a text that is no number.
    static std::optional<double> Read(const std::string& text);

    // Empty when `text` is a number within the range of `key`; otherwise the
    // operator's message naming `label`. A key without a range takes any number.
    static std::string Refusal(std::string_view key, const std::string& label, const std::string& text,
                               const Context& context = {});
    // The same for a value already read.
    static std::string Refusal(std::string_view key, const std::string& label, double value,
                               const Context& context = {});
};
