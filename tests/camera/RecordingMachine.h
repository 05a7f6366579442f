/*
 * Turns each request to the machine into a line of text, kept in call order, so tests can compare
 * plain strings.
 */
#pragma once

#include "camera/CameraMachineActions.h"

#include <string>
#include <vector>

// Records what the camera windows ask of the machine.
class RecordingMachine final : public CameraMachineActions {
public:
    void JogStart(int axis, bool positive, int speedIndex) override
    {
        // JogStart(1, true, 2) becomes "JogStart 1 + 2".
        calls.push_back("JogStart " + std::to_string(axis) + (positive ? " +" : " -") + " " +
                        std::to_string(speedIndex));
    }
    void JogStop() override { calls.push_back("JogStop"); }
    void MoveToCamera(bool toCamera) override { calls.push_back(toCamera ? "MoveToCamera" : "MoveBack"); }
    void SetOffsetToCamera() override { calls.push_back("SetOffsetToCamera"); }
    void OnCameraDisplayClosed() override { calls.push_back("Closed"); }

    std::vector<std::string> calls;
};
