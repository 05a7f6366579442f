#pragma once

#include "interpreter/ConditionSignals.h"

#include <functional>

class BackEnd;

// The signals a program's conditions read, taken from the back-end given at
// construction at the moment of the read; every signal reads off without one.
// Logic-array nets come from the reader given with it (the machine's logic
// array); without one they read off.
class ActiveBackEndSignals final : public ConditionSignals {
public:
    explicit ActiveBackEndSignals(const BackEnd* backEnd, std::function<bool(int)> nets = {})
        : m_backEnd(backEnd), m_nets(std::move(nets))
    {}
    bool GetInput(int signal) const override;
    bool GetOutputState(int signal) const override;
    bool GetNet(int net) const override;

private:
    const BackEnd* m_backEnd;
    std::function<bool(int)> m_nets;
};
