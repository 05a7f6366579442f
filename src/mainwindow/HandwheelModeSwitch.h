#pragma once

#include "mainwindow/FrameActivity.h"

#include <functional>
#include <utility>

// The main window's hand-wheel activity: entered from idle after the homing
// question, left back to idle.
class HandwheelModeSwitch {
public:
    HandwheelModeSwitch(FrameActivity& activity, std::function<bool()> checkHoming, std::function<void()> markMoved)
        : m_activity(activity), m_checkHoming(std::move(checkHoming)), m_markMoved(std::move(markMoved))
    {}

    // True when the activity changed.
    bool Set(bool on);

private:
    FrameActivity& m_activity;
    std::function<bool()> m_checkHoming;
    std::function<void()> m_markMoved;
};
