#pragma once

// One piece of a plotted path, in plotter units.
struct HpglElement {
    enum Kind { Line = 0, Arc = 1 };
    int kind = Line;
    double x = 0, y = 0; // line: end point; arc: centre
    double sweep = 0;    // arc: magnitude in degrees
    double endX = 0, endY = 0;
    bool clockwise = false;
};
