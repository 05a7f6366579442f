#pragma once

#include "platform/CaptureStream.h"

#include <memory>
#include <string>
#include <vector>

// The machine's video capture devices as the camera layer sees them: a list
// of capture-capable devices by name, each of which can be opened by its
// position in that list.
class CaptureBackend {
public:
    virtual ~CaptureBackend() = default;

    // Names of the capture devices now present, in a stable order.
    virtual std::vector<std::string> ListDevices() = 0;
    // Opens device `index` of the last listing; nullptr when it is gone or busy.
    virtual std::unique_ptr<CaptureStream> Open(int index) = 0;
};
