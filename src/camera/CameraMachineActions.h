#pragma once

// What the camera display asks of the machine; the main window implements it.
class CameraMachineActions {
public:
    virtual ~CameraMachineActions() = default;
    // axis in the nine-axis order (2 is Z); speedIndex < 0: the current jog speed.
    virtual void JogStart(int axis, bool positive, int speedIndex) = 0;
    virtual void JogStop() = 0;
    // Moves the camera (true) or the tool (false) to where the other one is.
    virtual void MoveToCamera(bool toCamera) = 0;
    // Makes the crosshair position the origin of the current work offset.
    virtual void SetOffsetToCamera() = 0;
    virtual void OnCameraDisplayClosed() = 0;
};
