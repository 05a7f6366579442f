#include "driver/FreshInputs.h"

#include "driver/DoriVozevu.h"

std::optional<uint32_t> FreshInputs::Read(DoriVozevu& driver, uint32_t handle)
{
    uint32_t word = 0;
    // Without the module's answer the word is the last one it sent, which a
    // safety check must not take for the state of now.
    if (!driver.KeepAlive(handle, true) || !driver.GetInputs(handle, &word))
        return std::nullopt;
    return word;
}
