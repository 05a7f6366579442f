#pragma once

#include "camera/CamParams.h"
#include "camera/CameraFrame.h"
#include "camera/CaptureLibrary.h"
#include "camera/DisplaySlot.h"

#include <array>
#include <atomic>
#include <functional>
#include <string>
#include <vector>

class CameraDisplayTarget;
class Clock;
class ParaFile;

// The camera manager: opens up to ten capture devices once, keeps one
// settings set per opened camera, stores them in the GUI settings file and
// feeds every attached display with the processed picture of its camera.
// Cameras are numbered from 1; each keeps the device it was opened on.
// GUI thread only, except EnumerateResolutions (see there).
class VideoCam {
public:
    static constexpr int MaxCameras = 10;
    static constexpr int MaxSlots = 10;
    static constexpr int OpenRequest = 10000; // asks for the largest listed size

    VideoCam(CaptureBackend& backend, Clock& clock, ParaFile& settings);
    ~VideoCam();
    VideoCam(const VideoCam&) = delete;
    VideoCam& operator=(const VideoCam&) = delete;

    // Lists the devices, opens them and loads their settings; every call
    // (every login and logout) anew, so that a camera plugged in since is
    // taken. Nothing after ClearConfig.
    int OpenCameras();
    int GetCameraCount() const { return m_count; }

    // Grabs where due and hands each attached display a picture when its
    // frame, its window size or its camera's settings changed.
    void UpdateImage();

    void LoadConfig(ParaFile& file);
    // False when the file could not be written.
    [[nodiscard]] bool SaveConfig(ParaFile& file);
    // Removes the camera keys and ends the cameras' use for this run.
    void ClearConfig(ParaFile& file);

    std::string GetCameraName(int n) const;
    bool SetCameraName(int n, const std::string& name);
    std::string GetDeviceName(int n) const;

    int AttachDisplay(int n, CameraDisplayTarget* window, int kind = DisplaySlot::ImagePanel);
    void DetachDisplay(int slot);
    const DisplaySlot& GetSlot(int slot) const { return m_slots.at(static_cast<std::size_t>(slot)); }
    // A window shows a camera: its picture is grabbed at the idle passes.
    bool IsShowingCamera() const;

    // Settings of camera n; nullptr out of range.
    CamParams* GetParams(int n);
    const CamParams* GetParams(int n) const;

    int GetFrameInterval(int n) const;
    bool SetFrameInterval(int n, int ms);

    void GetResolution(int n, int& width, int& height) const;
    // Reopens the device at the size nearest the request. When it does not
    // open, it is reopened at its former size and false returned, with the
    // reason in GetLastError().
    bool SetResolution(int n, int width, int height);
    // The sizes the device delivers for a list of common requests, largest
    // first. May run on a worker thread: the camera is left alone by
    // UpdateImage meanwhile, and the device reopens at its former size.
    bool EnumerateResolutions(int n, std::vector<CaptureFormat>& sizes, const std::function<void(int)>& progress = {});
    static const std::vector<CaptureFormat>& ResolutionCandidates();

    bool GetFirstProperty(int n, CamProperty& property);
    bool GetNextProperty(int n, CamProperty& property);
    bool SetProperty(int n, int id, int value, int flag);

    bool GrabFrame(int n);
    void ProcessImage(int n, RgbImage& image, int targetWidth, int targetHeight) const;
    const CameraFrame* GetFrame(int n) const;

    const std::string& GetLastError() const { return m_lastError; }
    CaptureLibrary& GetCapture() { return m_capture; }

private:
    bool InRange(int n) const { return n >= 1 && n <= m_count; }
    int DeviceOf(int n) const;
    bool Reopen(int device, int width, int height);
    bool ReopenOrRestore(int device, int width, int height, int formerWidth, int formerHeight);

    CaptureLibrary m_capture;
    Clock& m_clock;
    ParaFile& m_settings;
    std::vector<CamParams> m_params;
    int m_count = 0;
    bool m_cleared = false;
    std::array<DisplaySlot, MaxSlots> m_slots{};
    std::array<CameraFrame, MaxCameras> m_frames{};
    std::array<std::atomic<bool>, MaxCameras> m_busy{};
    std::string m_lastError;
};
