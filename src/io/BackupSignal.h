#pragma once

#include "io/IoPin.h"
#include "io/Signal.h"

// One record of the mapping file as read, written back unchanged while the live
// mapping cannot hold its module pin (no hardware).
class BackupSignal : public Signal {
public:
    IoPin m_pin;
    bool m_invert = false;     // input records
    int32_t m_safetyLevel = 0; // output records
};
