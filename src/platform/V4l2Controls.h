#pragma once

#include <cstdint>

// The camera layer's picture properties 0..9 as video device controls.
struct V4l2Control {
    uint32_t id = 0;     // 0: the device interface has no such control
    uint32_t autoId = 0; // the control that switches it to automatic, if any
};

namespace V4l2Controls {
V4l2Control ForProperty(int property);
}
