/*
 * Stands in for the machine in dialog tests: queries answer from public fields that a test sets
 * beforehand, and requests are only recorded for it to check afterwards.
 */
#pragma once

#include "coordinates/Transformation.h"
#include "coordinates/WorkOffsetTarget.h"

#include <optional>

// The machine side of the offset dialogs, recording what they ask for.
class FakeMachine : public WorkOffsetTarget {
public:
    AxisVector MachinePosition() override { return position; }
    int CurrentOffset() override { return current; }
    void SelectOffset(int offset) override { selected = offset; }
    bool IsProgramRunning() override { return running; }
    const Transformation& CurrentTransformation() override { return frame; }
    void ChangeOffsetTo(const AxisVector& offset) override { changedTo = offset; }

    AxisVector position;
    int current = 0;
    // Stays -1 until SelectOffset is called; selecting does not change current.
    int selected = -1;
    bool running = false;
    Transformation frame;
    // Empty until a change is requested, so a test can tell no request from a request for zeros.
    std::optional<AxisVector> changedTo;
};
