#pragma once

// The machining values of one plotter pen.
struct HpglPen {
    bool active = true;
    double vs = 0; // pen velocity as listed; only the saved settings fill it
    int number = 0;
    double width = 0; // mm
    double feed = 0;  // mm/min
    double spindleSpeed = 0;
    int tool = 0;
    double zDepth = 0;
    bool used = false; // selected by the plot
    double zFeed = 0;
};
