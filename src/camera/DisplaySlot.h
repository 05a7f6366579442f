#pragma once

#include <cstdint>

class CameraDisplayTarget;

// One of the manager's display slots: a window showing a camera, and what it
// was last given, so that an unchanged picture is not processed again.
struct DisplaySlot {
    static constexpr int ImagePanel = 2;

    CameraDisplayTarget* window = nullptr; // not owned
    int kind = 0;
    int camera = -1; // 1-based
    bool inUse = false;

    uint64_t shownFrame = 0; // CameraFrame::serial last shown, 0: none
    uint64_t shownRevision = 0;
    int shownWidth = -1;
    int shownHeight = -1;
};
