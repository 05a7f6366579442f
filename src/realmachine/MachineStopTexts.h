#pragma once

#include "interpreter/MachineErrorTexts.h"

#include <functional>
#include <memory>

class AxisMapping;
class BackEndSignals;
class IoMapping;

// The machine-stop texts composed from the inputs active when they are asked
// for: the emergency stop or the first limit switch on, the alarm input's name,
// the channels whose drives are not ready. Every text passes the catalogue.
class MachineStopTexts final : public MachineErrorTexts {
public:
    using AxesSource = std::function<std::shared_ptr<const AxisMapping>()>;

    MachineStopTexts(const IoMapping& mapping, const BackEndSignals& signals, AxesSource axes);

    std::string SwitchErrorText(int32_t code) const override;
    std::string AlarmErrorText(int signal) const override;
    std::string ServoErrorText(int32_t mask) const override;

private:
    const IoMapping& m_mapping;
    const BackEndSignals& m_signals;
    AxesSource m_axes;
};
