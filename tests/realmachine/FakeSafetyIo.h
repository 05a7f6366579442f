/*
 * Stands in for the safety inputs and outputs with plain containers that a test fills and reads
 * directly. SetOutput keeps both the latest state of a signal, which GetOutputState returns, and a
 * log of the writes in order, which LastWrite searches.
 */
#pragma once

#include "realmachine/SafetyIo.h"

#include <map>
#include <set>
#include <vector>

// Inputs set by the test; outputs remembered with every write.
class FakeSafetyIo final : public SafetyIo {
public:
    struct Write {
        int signal;
        bool on;
        bool immediate;
    };

    bool GetInput(int signal) const override
    {
        // A signal the test never set reads as off, and find does not add it to the map.
        const auto it = inputs.find(signal);
        return it != inputs.end() && it->second;
    }
    bool GetOutputState(int signal) const override
    {
        const auto it = outputs.find(signal);
        return it != outputs.end() && it->second;
    }
    void SetOutput(int signal, bool on, bool immediate) override
    {
        outputs[signal] = on;
        writes.push_back({signal, on, immediate});
    }
    bool IsOutputAssigned(int signal) const override { return assigned.count(signal) != 0; }
    void ClearBuffer() override { ++clearBuffers; }

    // The last write to a signal, or nullptr.
    const Write* LastWrite(int signal) const
    {
        // Searches from the newest write back. The pointer refers into the vector, so a later
        // SetOutput may invalidate it.
        for (auto it = writes.rbegin(); it != writes.rend(); ++it)
            if (it->signal == signal)
                return &*it;
        return nullptr;
    }

    std::map<int, bool> inputs;
    std::map<int, bool> outputs;
    std::set<int> assigned;
    std::vector<Write> writes;
    int clearBuffers = 0;
};
