#pragma once

// Records of a paste layer read from a Gerber file; all lengths in mm.

struct GerberAperture {
    int dcode = 0;
    int shape = 0; // 0 circle, 1 rectangle
    double width = 0;
    double height = 0;
};

struct GerberPad {
    double x = 0;
    double y = 0;
    unsigned aperture = 0; // index into the apertures, not a D-code
};

// The area one draw sweeps.
struct GerberRect {
    double xmin = 0;
    double xmax = 0;
    double ymin = 0;
    double ymax = 0;
};
