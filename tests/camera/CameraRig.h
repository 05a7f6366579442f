#pragma once

#include "CameraTestSupport.h"
#include "RecordingMachine.h"
#include "camera/VideoCam.h"
#include "foundation/FakeClock.h"
#include "parameters/ParaFile.h"
#include "platform/CaptureFourccs.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// Cameras on the fake backend for the window tests: dark grey frames of the
// given size with all ten properties; the second camera offers no brightness
// and lists 640 x 480 and 320 x 240.
struct CameraRig {
    void Open(int cameras, int width, int height)
    {
        for (int i = 0; i < cameras; ++i) {
            FakeDeviceScript script;
            script.name = "cam " + std::to_string(i + 1);
            script.defaultFormat = {width, height, CaptureFourccs::Yuyv};
            script.controls = AllControls();
            script.fill = 0x40;
            if (i == 1) {
                script.controls.erase(0);
                script.capabilities = {{CaptureFourccs::Rgb24, 640, 640, 1, 480, 480, 1},
                                       {CaptureFourccs::Rgb24, 320, 320, 1, 240, 240, 1}};
                script.accepted = {{640, 480, CaptureFourccs::Rgb24}, {320, 240, CaptureFourccs::Rgb24}};
            }
            states.push_back(backend.AddDevice(script));
        }
        ASSERT_EQ(cameras, cams.OpenCameras());
    }

    FakeClock clock;
    FakeCaptureBackend backend{clock};
    ParaFile file;
    VideoCam cams{backend, clock, file};
    std::vector<std::shared_ptr<FakeDeviceState>> states;
    RecordingMachine machine;
};
