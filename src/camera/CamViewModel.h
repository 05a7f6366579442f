#pragma once

#include "camera/CamParams.h"
#include "platform/CaptureStream.h"

#include <functional>
#include <string>
#include <vector>

class CameraDisplayTarget;
class GuiParameters;
class ParaFile;
class VideoCam;

// What the camera set-up dialog shows for the selected camera.
struct CamViewState {
    std::string deviceName;
    std::string cameraName;
    bool crossShown = true;
    CamColour crossColour;
    bool circleShown = false;
    CamColour circleColour;
    int circleSlider = 10;
    std::string crossX;
    std::string crossY;
    std::string angle;
    bool grey = false;
    int rotation = 0; // none, 90 cw, 90 ccw, 180, adjustable
    int mirror = 0;   // none, horizontal, vertical, both
};

// The set-up dialog's rules apart from its controls. Every change goes to
// the camera manager at once; nothing is stored until the caller saves.
class CamViewModel {
public:
    enum Rotation { RotateNone, Rotate90Cw, Rotate90Ccw, Rotate180, RotateAdjustable };
    enum Mirror { MirrorNone, MirrorHorizontal, MirrorVertical, MirrorBoth };
    enum Direction { Up, Down, Left, Right, Reset };

    CamViewModel(VideoCam& cams, ParaFile& settings, GuiParameters& gui);
    ~CamViewModel();
    CamViewModel(const CamViewModel&) = delete;
    CamViewModel& operator=(const CamViewModel&) = delete;

    std::vector<std::string> CameraNames() const;
    // Camera n (1..count) into `preview`; 0 selects none.
    void Select(int n, CameraDisplayTarget* preview);
    int GetSelected() const { return m_camera; }
    int GetSlot() const { return m_slot; }
    void DetachPreview();
    CamViewState State() const;
    std::vector<CamProperty> Properties() const;

    // Lists the sizes the camera delivers; runs on a worker, see
    // VideoCam::EnumerateResolutions.
    bool EnumerateResolutions(const std::function<void(int)>& progress);
    const std::vector<CaptureFormat>& GetResolutions() const { return m_resolutions; }
    // Entry of the current size, -1 when none matches.
    int CurrentResolution() const;
    static std::string ResolutionText(const CaptureFormat& size);
    // Reopens at entry `index`; false, with the reason, when it did not take.
    bool SetResolution(int index, std::string& error);

    // Frames a second for the slider; at 15 ms or less the slider keeps `current`.
    int FrameRate(int current) const;
    void SetFrameRate(int perSecond);

    void SetGrey(bool grey);
    void SetMirror(int mirror);
    // Sends at once except for the adjustable angle, which waits for its value.
    bool SetRotation(int rotation);
    void SetAngle(const std::string& text);
    int GetFlags() const { return m_flags; }

    // Moves the crosshair by one picture pixel (or to the centre); returns
    // the new position as the X and Y fields show it.
    std::pair<std::string, std::string> MoveCross(Direction direction);
    void SetCross(bool shown, CamColour colour);
    void SetCircle(bool shown, CamColour colour);
    void SetCircleDiameter(int value);
    void Rename(const std::string& name);
    // A slider or default button of a property row: sent in manual mode,
    // so the device keeps the value and the record saves it.
    bool SetProperty(int id, int value);

    // Removes the camera keys and switches the camera module off for the
    // next start; returns the notice for the operator.
    std::string Deactivate();

    static std::string PercentText(double value);

private:
    VideoCam& m_cams;
    ParaFile& m_settings;
    GuiParameters& m_gui;
    int m_camera = 0;
    int m_flags = 0;
    double m_angle = 0.0;
    int m_slot = -1;
    std::vector<CaptureFormat> m_resolutions;
};
