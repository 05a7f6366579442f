#pragma once

// A jog of one axis (BackEnd::Jog) or of two axes together
// (BackEnd::JogTwoAxes). Axes are channel numbers; directions are in work
// coordinates.
struct JogRequest {
    int axis = 0;
    bool positive = true;
    // The second axis of JogTwoAxes, -1 for none; Jog ignores it.
    int axis2 = -1;
    bool positive2 = true;
    // 0 or less: continuous, until stopped or at the soft limit.
    double step = 0.0;
    // Length units per second; 0 or less: the fastest the axes allow.
    double feed = 0.0;
    // End on a multiple of step.
    bool snap = false;
};
