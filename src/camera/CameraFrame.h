#pragma once

#include "camera/RgbImage.h"

#include <cstdint>
#include <vector>

// The latest frame grabbed from one capture device and its grab pacing.
struct CameraFrame {
    static constexpr int DefaultIntervalMs = 200;
    static constexpr int MinIntervalMs = 1;
    static constexpr int MaxIntervalMs = 10000;

    std::vector<uint8_t> pixels; // sized to the device's frame at every opening
    RgbImage image;
    bool hasImage = false;
    uint64_t serial = 0;         // counts the grabs; 0 before the first
    int64_t lastGrabMicros = -1; // -1: never grabbed
    int intervalMs = DefaultIntervalMs;
};
