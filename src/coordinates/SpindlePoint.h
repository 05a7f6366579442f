#pragma once

// One measured point of a lead-screw table, in machine units: the commanded
// (nominal) position and the actual positions reached when approaching it
// moving forwards (from below) and backwards (from above).
struct SpindlePoint {
    double nominal = 0.0;
    double forward = 0.0;
    double backward = 0.0;

    SpindlePoint() = default;
    SpindlePoint(double n, double f, double b) : nominal(n), forward(f), backward(b) {}
};
