#pragma once

// Conversion settings of the plot import; all zero until the operator's
// choices are copied in.
struct HpglSettings {
    enum Offset { OffsetAsInFile = 0, OffsetLowerLeft = 1, OffsetMiddle = 2 };
    int zSelection = 0;
    int feedSelection = 0;
    int toolSelection = 0;
    int zeroOffset = 0;
    bool corel = false;
    bool constantVelocity = false;
    bool metric = false;
    bool lineNumbers = false;
    double zDepth = 0;
    double feed = 0;
    double zFeed = 0;
    double spindleSpeed = 0;
    int tool = 0;
    double topOfMaterial = 0;
    double safeZ = 0;
};
