#pragma once

#include "io/BackupSignal.h"
#include "io/InputSignal.h"
#include "io/OutputSignal.h"

#include <vector>

class IoMapping;

// A copy of what a mapping assigns: every signal with its pins, polarity,
// range, name and safety level, and the file records kept for a mapping
// without hardware. Restoring gives the mapping back exactly as captured
// (pins in their slots, the modules' pin reservations with them); the
// module list itself is not part of it and must not change in between.
class IoSignalState {
public:
    static IoSignalState Capture(const IoMapping& mapping);
    void Restore(IoMapping& mapping) const;

    bool operator==(const IoSignalState& other) const;

private:
    std::vector<InputSignal> m_inputs;
    std::vector<OutputSignal> m_outputs;
    std::vector<BackupSignal> m_inputCopies;
    std::vector<BackupSignal> m_outputCopies;
};
