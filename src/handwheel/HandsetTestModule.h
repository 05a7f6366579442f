#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class DoriVozevu;

// How the hand-set test dialogs reach the module: the driver facade, or a fake.
struct HandsetTestModule {
    struct Reading {
        std::optional<uint32_t> inputs;
        std::optional<std::array<int32_t, 6>> values; // value 0 is the wheel counter
    };

    // Worker thread: a forced keep-alive, then the fresh inputs and values.
    std::function<Reading()> read;
    std::function<void(uint16_t word)> setOutputs;
    std::function<void(uint16_t word, const std::vector<uint8_t>& record)> setDisplay;

    static HandsetTestModule FromDriver(DoriVozevu& driver, uint32_t handle);
};
