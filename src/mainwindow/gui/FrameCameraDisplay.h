#pragma once

#include "camera/CameraMachineActions.h"

#include <functional>

class CamDisplay;
class GuiParameters;
class VideoCam;
class wxToggleButton;
class wxWindow;

// The "Open Camera..." toggle and the modeless camera display it shows and
// hides. The display's buttons reach the machine through the callbacks the
// main window hands in; its place is kept as window 9 of the GUI parameters.
class FrameCameraDisplay final : public CameraMachineActions {
public:
    static constexpr int DisplayWindowId = 9;

    struct Machine {
        std::function<void(int axis, bool positive, int speedIndex)> jogStart;
        std::function<void()> jogStop;
        std::function<void(bool toCamera)> moveToCamera;
        std::function<void()> setOffsetToCamera;
        // Re-evaluates the jog enabling, which comes back through EnableControls.
        std::function<void()> enableJogging;
    };

    // cams: null while the camera module is off; the toggle then stays greyed.
    FrameCameraDisplay(wxWindow& parent, VideoCam* cams, wxToggleButton& toggle, Machine machine, GuiParameters& gui);
    // A display still open lets go of its camera before the cameras end.
    ~FrameCameraDisplay() override;
    FrameCameraDisplay(const FrameCameraDisplay&) = delete;
    FrameCameraDisplay& operator=(const FrameCameraDisplay&) = delete;

    // The toggle: shows a fresh display when none is shown, else hides it.
    void OnToggle();
    // The main window's jog enabling: the moves and the Z focus jog.
    void EnableControls(bool moveEnabled, bool focusEnabled);
    // While the main window asks a question: a shown display's jog controls
    // are off and it goes behind the main window, so the question is seen;
    // released, the controls follow the jog enabling again.
    void HoldForQuestion(bool hold);
    // Null before the first opening.
    CamDisplay* Display() const { return m_display; }
    // Keeps the display's place for its next opening (also at program end).
    void SavePlace();

    void JogStart(int axis, bool positive, int speedIndex) override;
    void JogStop() override;
    void MoveToCamera(bool toCamera) override;
    void SetOffsetToCamera() override;
    void OnCameraDisplayClosed() override;

private:
    wxWindow& m_parent;
    VideoCam* m_cams;
    wxToggleButton& m_toggle;
    Machine m_machine;
    GuiParameters& m_gui;
    CamDisplay* m_display = nullptr;
    bool m_moveEnabled = false;
    bool m_focusEnabled = false;
};
