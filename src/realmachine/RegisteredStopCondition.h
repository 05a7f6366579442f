#pragma once

#include "realmachine/StopCondition.h"

#include <optional>

class DoriVozevu;

// The stop condition the back-end's machine-stop check tests in software. The
// back-end owns it: a copy is kept, so a temporary variant that installed it
// may go away. Set and read on the worker thread (and on the GUI thread while
// the worker is idle).
class RegisteredStopCondition {
public:
    void Register(const StopCondition& condition) { m_condition = condition; }
    void Unregister() { m_condition.reset(); }
    bool IsRegistered() const { return m_condition.has_value(); }
    const StopCondition* Get() const { return m_condition ? &*m_condition : nullptr; }
    // Check (with input refresh) of the registered condition; 0 when none.
    int Check(DoriVozevu* driver) const { return m_condition ? m_condition->Check(driver, true) : 0; }

private:
    std::optional<StopCondition> m_condition;
};
