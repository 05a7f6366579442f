#pragma once

#include <string>

// What the tool list needs of the main window to move the tool changer.
class ToolChanger {
public:
    virtual ~ToolChanger() = default;
    // Sets variable #n of the active machine state.
    virtual void SetVariable(int n, double value) = 0;
    // Runs one line as an MDI command.
    virtual void ExecuteMdi(const std::string& line) = 0;
};
