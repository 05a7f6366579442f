#pragma once

#include <memory>

class AxisMapping;
class AxisParameters;
class GeneralSettings;

// The three settings records as they were published together at one moment.
struct SettingsSnapshot {
    std::shared_ptr<const GeneralSettings> general;
    std::shared_ptr<const AxisParameters> axes;
    std::shared_ptr<const AxisMapping> mapping;
};
