#pragma once

#include <string>

// One adjustable picture property of a camera, as read from the device and
// as last set through the camera's property set.
struct CamProperty {
    static constexpr int Automatic = 1;
    static constexpr int Manual = 2;

    int id = 0;   // 0 Brightness .. 9 Gain
    int kind = 1; // 1: a ranged value
    int minimum = 0;
    int maximum = 0;
    int step = 0;
    int defaultValue = 0;
    int value = 0;
    std::string name;
    int flag = Manual;
};
