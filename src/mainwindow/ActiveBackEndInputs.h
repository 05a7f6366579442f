#pragma once

#include "io/BackEndSignals.h"

#include <functional>

class BackEnd;

// The signals of whichever back-end is active at the moment of the read, as
// the hardware hot keys poll them; without one every signal reads off and
// nothing is switched.
class ActiveBackEndInputs final : public BackEndSignals {
public:
    explicit ActiveBackEndInputs(std::function<BackEnd*()> active) : m_active(std::move(active)) {}
    bool GetInput(int signal) const override;
    bool GetOutputState(int signal) const override;
    void SetOutputUnbuffered(int signal, bool on) override;

private:
    std::function<BackEnd*()> m_active;
};
