#pragma once

#include "import/HpglElement.h"

#include <vector>

// A run of elements drawn with one pen in one pen state.
struct HpglPath {
    std::vector<HpglElement> elements;
    bool penUp = true;
    int pen = 0;
};
