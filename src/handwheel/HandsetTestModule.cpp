#include "handwheel/HandsetTestModule.h"

#include "driver/DoriVozevu.h"

HandsetTestModule HandsetTestModule::FromDriver(DoriVozevu& driver, uint32_t handle)
{
    HandsetTestModule module;
    module.read = [&driver, handle] {
        Reading reading;
        // Without the module's answer the driver holds only what it sent
        // last: no reading then, as for the other module tests.
        if (!driver.KeepAlive(handle, true))
            return reading;
        uint32_t word = 0;
        if (driver.GetInputs(handle, &word))
            reading.inputs = word;
        std::array<int32_t, 6> values{};
        if (driver.GetPosition(handle, values.data(), 6, nullptr))
            reading.values = values;
        return reading;
    };
    module.setOutputs = [&driver, handle](uint16_t word) { driver.SetOutputs(handle, word, nullptr, false); };
    module.setDisplay = [&driver, handle](uint16_t word, const std::vector<uint8_t>& record) {
        driver.SetDisplayText(handle, word, record.data(), static_cast<int>(record.size()));
    };
    return module;
}
