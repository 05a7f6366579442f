#pragma once

#include <vector>

// What a probe move stops on: input signals, on top of the standard
// condition (every limit switch as an emergency stop) unless left out.
struct StopSignals {
    struct Entry {
        int signal = 0;
        bool estop = false;        // emergency deceleration; reported as an e-stop hit
        bool whenInactive = false; // stops when the input goes off rather than on
        bool remove = false;       // takes the signal's pin out of what came before
    };

    void Add(int signal, bool estop, bool whenInactive) { entries.push_back({signal, estop, whenInactive, false}); }
    // Whatever else sits on the signal's pin (one input may carry several switches) no longer stops.
    void Remove(int signal) { entries.push_back({signal, false, false, true}); }

    bool withLimits = true;
    std::vector<Entry> entries;
};
