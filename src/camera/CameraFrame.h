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
    uint64_t serial = 0; // counts the grabs; 0 before the first
    // The image turned and marked, shared by every display of the camera;
    // valid for the grab and settings revision it was drawn for.
    RgbImage drawn;
    uint64_t drawnSerial = 0;
    uint64_t drawnRevision = 0;
    int64_t lastGrabMicros = -1; // -1: never grabbed
    int intervalMs = DefaultIntervalMs;
};
