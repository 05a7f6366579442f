#pragma once

#include "interpreter/ConditionSignals.h"

// The signals a program's conditions read, taken from the active back-end
// (BackEnd::GetActive) at the moment of the read. Logic-array nets read off
// until the logic array provides them. Register with ConditionSignals::SetActive.
class ActiveBackEndSignals final : public ConditionSignals {
public:
    bool GetInput(int signal) const override;
    bool GetOutputState(int signal) const override;
    bool GetNet(int net) const override;
};
