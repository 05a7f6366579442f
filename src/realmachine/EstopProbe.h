#pragma once

#include <cstdint>
#include <functional>
#include <optional>

class DoriVozevu;
class IoModuleBase;

// Where the E-stop test reads the controller's E-stop pin: the module's input
// word, read straight from the module (not through the signal mapping).
struct EstopProbe {
    // Runs on a worker: a forced keep-alive so the status is fresh, then the
    // input word; nothing when the module does not answer.
    std::function<std::optional<uint32_t>()> read;
    int inputBit = -1;

    bool IsUsable() const { return read && inputBit >= 0; }
    // The probe of a controller module; unusable without module.
    static EstopProbe ForModule(DoriVozevu& driver, IoModuleBase* module);
};
