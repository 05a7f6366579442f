#pragma once

#include "parameters/AxisParameters.h"

#include <fstream>
#include <sstream>
#include <string>

// Axis records that pass every axis check as they are, so only a test's own
// edits raise questions.
inline AxisParameters PlausibleAxes()
{
    AxisParameters axes;
    for (AxisParams& a : axes.Axis) {
        a.Resolution = 100;
        a.MaxVelocity = 100;
        a.RefVelocity = 20;
        a.WorkAcceler = 500;
        a.StopAcceler = 1000;
        a.MaxPosition = 500;
    }
    return axes;
}

inline std::string ReadText(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}
