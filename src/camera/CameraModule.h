#pragma once

#include "camera/VideoCam.h"
#include "platform/V4l2CaptureBackend.h"

class Clock;
class ParaFile;
class V4l2Io;

// The machine's cameras as the main window holds them while the camera
// module is switched on: the video device backend and the manager on it.
// The main window builds it with V4l2Io::System(), Clock::System() and the
// GUI settings file, calls Cams().OpenCameras() whenever it applies a
// user's rights and Cams().UpdateImage() when idle.
class CameraModule {
public:
    CameraModule(V4l2Io& io, Clock& clock, ParaFile& settings);
    CameraModule(const CameraModule&) = delete;
    CameraModule& operator=(const CameraModule&) = delete;

    VideoCam& Cams() { return m_cams; }

private:
    V4l2CaptureBackend m_backend;
    VideoCam m_cams;
};
