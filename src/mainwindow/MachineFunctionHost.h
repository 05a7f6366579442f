#pragma once

#include <string>

class ActionRights;
class BackEnd;

// What the machine-function toggles and the tool change need of the main
// window.
class MachineFunctionHost {
public:
    virtual ~MachineFunctionHost() = default;
    // The machine may move (maintenance accepted); prints the reason when not.
    virtual bool CheckReady() = 0;
    // Homed, homing optional, or the operator's answer to the homing question.
    virtual bool CheckHoming() = 0;
    // A program runs, an activity is not idle or the back-end still works.
    virtual bool IsBusy() = 0;
    // Null without a machine.
    virtual BackEnd* Machine() = 0;
    // Hands a line to the back-end without the MDI bookkeeping.
    virtual void StartMacro(const std::string& line) = 0;
    // Runs a line as an MDI command, or queues it behind the running one,
    // once the user holds right (told when not).
    virtual bool ExecuteMdi(const std::string& line, int right) = 0;
    // The operator's rights, asked before an output or a tool change.
    virtual const ActionRights& Rights() const = 0;
    // The tool-path view continues with this tool.
    virtual void FollowTool(int tool) = 0;
    // A message box with OK.
    virtual void Notify(const std::string& text) = 0;
    // A line in the message list: no box over a machine that works.
    virtual void Tell(const std::string& text) = 0;
};
