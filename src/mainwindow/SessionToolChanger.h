#pragma once

#include "tools/ToolChanger.h"

#include <functional>
#include <string>

class MachineState;

// The tool list's "Move ATC to tool" on the main window's machine: the place
// goes into a variable of the active machine state, and the changer's macro
// runs as an MDI command, through the same path (and checks) as a typed line.
class SessionToolChanger final : public ToolChanger {
public:
    SessionToolChanger(std::function<MachineState&()> state, std::function<bool(const std::string&)> executeMdi)
        : m_state(std::move(state)), m_executeMdi(std::move(executeMdi))
    {}

    void SetVariable(int n, double value) override;
    void ExecuteMdi(const std::string& line) override { m_executeMdi(line); }

private:
    std::function<MachineState&()> m_state;
    std::function<bool(const std::string&)> m_executeMdi;
};
