#pragma once

// Line-strip steps of an arc of sweep degrees at radius r: 2.5 degrees below
// r 0.1, 1 degree above r 100, else 5 degrees. 0 means one chord.
int ArcSteps(double sweepDegrees, double radius);
