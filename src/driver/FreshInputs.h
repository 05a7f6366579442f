#pragma once

#include <cstdint>
#include <optional>

class DoriVozevu;

// A module's input word as it stands now: a forced keep-alive waits until the
// module has answered, so the status read next is fresh. Blocks; for workers.
struct FreshInputs {
    static std::optional<uint32_t> Read(DoriVozevu& driver, uint32_t handle);
};
