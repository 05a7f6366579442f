#pragma once

#include "interpreter/ConditionSignals.h"

class BackEnd;

// The signals a program's conditions read, taken from the back-end given at
// construction at the moment of the read; every signal reads off without one.
// Logic-array nets read off until the logic array provides them.
class ActiveBackEndSignals final : public ConditionSignals {
public:
    explicit ActiveBackEndSignals(const BackEnd* backEnd) : m_backEnd(backEnd) {}
    bool GetInput(int signal) const override;
    bool GetOutputState(int signal) const override;
    bool GetNet(int net) const override;

private:
    const BackEnd* m_backEnd;
};
