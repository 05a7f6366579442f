#pragma once

#include "foundation/AxisVector.h"
#include "mainwindow/FrameActivity.h"

#include "mainwindow/DirectMoveView.h"

// Moves outside any program: to the park position, to the work origin, the
// camera offset there and back, one axis to its work zero. Every action is
// a toggle: while anything runs, it stops that instead. Each move keeps the
// excluded axes (except a move of one axis to its zero, which the operator
// asked of that axis), follows the Z mode, is clipped to the axis limits and
// is refused when a segment enters the tool changer's keep-out area.
class DirectMoves {
public:
    // Camera offset X and Y: crosshair minus tool.
    static constexpr int CameraOffsetX = 978;
    static constexpr int CameraOffsetY = 979;

    DirectMoves(DirectMoveView& view, FrameActivity& activity) : m_view(view), m_activity(activity) {}

    void ParkPosition();
    void ZeroPosition();
    // there: the tool goes under the crosshair; else the camera comes back over it.
    void MoveToCamera(bool there);
    // axis 0..8 moves that axis to its work zero while idle; -1 stops.
    void MoveAxisToZero(int axis);
    // Starts a move to target (machine coordinates) when idle; false when none started.
    bool Start(const AxisVector& target, int zMode) { return Start(target, zMode, true); }
    // The same for a move without a toggle of its own (the rotation dialog's
    // rotary axes): it ends by itself at its goal, as the camera moves do.
    bool StartToGoal(const AxisVector& target, int zMode);
    // Stops whatever runs.
    void Stop();
    // Main timer: a move that reached its goal ends and releases its toggle.
    void Poll();

private:
    bool Start(const AxisVector& target, int zMode, bool keepExcluded);
    void ToggleMove(DirectMoveView::MoveToggle toggle, const char* action, const AxisVector& target, int right);
    bool Ready(bool allowMaintenance);
    AxisVector Position();

    DirectMoveView& m_view;
    FrameActivity& m_activity;
    bool m_endsAtGoal = false; // a camera or rotary move: no toggle ends it
    bool m_seenBusy = false;
    int m_idlePolls = 0;
    static constexpr int IdlePollsToEnd = 3;
};
