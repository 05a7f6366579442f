#pragma once

// How the DIN/ISO filter rewrites F and S words.
struct ConstruCamOptions {
    enum class Feed { Leave, MmPerSecond, Constant };
    Feed feedMode = Feed::MmPerSecond;
    double feed = 0; // mm/min, for Feed::Constant
    bool constSpeed = false;
    double speed = 0; // 1/min
};
