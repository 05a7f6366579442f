#pragma once

#include "parameters/SysVar.h"

#include <cstring>

// The 100 local variables #0 to #99 of one variable view (one call level).
// #36, the G letter, starts at -1: no G word given.
class LocalVars {
public:
    static constexpr int Count = 100;

    LocalVars()
    {
        for (double& v : m_values)
            v = 0.0;
        m_values[SysVar::LetterG] = -1.0;
    }

    // No range check: callers keep the index in 0 to 99.
    double Get(int index) const { return m_values[index]; }
    void Set(int index, double value) { m_values[index] = value; }
    // The values [start, end) of another set; the same set is left as it is.
    void CopyRange(const LocalVars& source, int start, int end)
    {
        if (&source != this && start < end)
            std::memcpy(m_values + start, source.m_values + start, sizeof(double) * static_cast<size_t>(end - start));
    }

private:
    double m_values[Count];
};
