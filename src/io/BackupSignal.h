#pragma once

#include "io/IoPin.h"
#include "io/Signal.h"

// One record of the mapping file as read, written back unchanged while the live
// mapping could not take it because its module is absent or closed (no
// hardware). A record the live mapping took is written from there.
class BackupSignal : public Signal {
public:
    IoPin m_pin;
    bool m_invert = false;     // input records
    int32_t m_safetyLevel = 0; // output records
    bool m_applied = false;    // the live mapping took the record when it was read
};
