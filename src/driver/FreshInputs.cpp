#include "driver/FreshInputs.h"

#include "driver/DoriVozevu.h"

std::optional<uint32_t> FreshInputs::Read(DoriVozevu& driver, uint32_t handle)
{
    uint32_t word = 0;
    driver.KeepAlive(handle, true);
    if (!driver.GetInputs(handle, &word))
        return std::nullopt;
    return word;
}
