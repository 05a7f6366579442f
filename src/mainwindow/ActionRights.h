#pragma once

#include "foundation/TextMark.h"

#include <functional>
#include <string>

// The operator's rights, asked where an action is carried out: jogs, homing,
// programs, MDI lines, macros, direct moves and outputs all pass here, so a
// button, a hot key, the MDI window, a hand-set or a remote supporter meet the
// same check. A greyed control is only the hint; this is the rule.
class ActionRights {
public:
    static constexpr int Jog = 11010000;
    static constexpr int JogX = 11010100; // the other axes follow by 100
    static constexpr int Homing = 11020000;
    static constexpr int HomingX = 11020100; // the other axes follow by 100
    static constexpr int ExecuteProgram = 11030000;
    static constexpr int SpindleCw = 11060100;
    static constexpr int SpindleCcw = 11060200;
    static constexpr int Flood = 11060300;
    static constexpr int Mist = 11060400;
    static constexpr int ChangeOutputs = 11060500;
    static constexpr int ChangeOffsets = 65312192;
    static constexpr int Mdi = 13010000;
    static constexpr int ToolChange = 13030000;
    static constexpr int MoveToPark = 13060000;
    static constexpr int MoveToZero = 13070000;
    static constexpr int StartMacros = 13090000;
    static constexpr int NumAxes = 9;

    static constexpr const char* RefusalText =
        TextMark("You have no rights for this operation. Please login as a different user or administrator.");

    // Jog of one controller channel (0 X .. 8 W); any other channel needs the whole jog right.
    static int JogAxis(int channel);
    // Homing of one axis (0 X .. 8 W); all axes (negative) need the whole homing right.
    static int HomingAxis(int axis);
    // The output right of a machine-function toggle (M3, M4, M7, M8; others change outputs).
    static int OutputOf(int mFunction);

    // check: silent check of a right for the current user; none permits
    // everything (no user management). tell: how a refusal reaches the operator.
    using Check = std::function<bool(int right)>;
    using Tell = std::function<void(const std::string& text)>;
    ActionRights() = default;
    ActionRights(Check check, Tell tell) : m_check(std::move(check)), m_tell(std::move(tell)) {}

    // True when the current user holds right; otherwise the operator is told
    // and the action must not run.
    bool Permits(int right) const;
    // The same without telling: for the enabling of controls.
    bool Holds(int right) const { return !m_check || m_check(right); }

private:
    Check m_check;
    Tell m_tell;
};
