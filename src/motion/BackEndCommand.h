#pragma once

#include "foundation/AxisVector.h"
#include "foundation/WorkCmd.h"
#include "motion/JogRequest.h"

#include <optional>
#include <string>
#include <variant>

// The commands the BackEnd operations post to their back-end's worker thread,
// one struct per command, named after the operation that posts it. Also:
// RunMdi posts RunProgramCmd, JogTwoAxes JogCmd, SetThc ThcCmd,
// SetSignalValue SetSignalCmd, StartHandwheelJog HandwheelJogCmd, and
// SetThcOverride and ResetSpindleOverride SpindleOverrideCmd.

// Runs the loaded main program, or the MDI text when there is one.
struct RunProgramCmd {
    std::optional<std::string> mdiText{};
};
struct StopCmd {};
// Continues a program paused at M0/M1.
struct ResumeCmd {};
struct FeedOverrideCmd {
    double percent = 100.0;
};
struct SpindleOverrideCmd {
    double percent = 100.0;
    bool reset = false; // from ResetSpindleOverride only
};
struct JogCmd {
    JogRequest request{};
};
struct MoveToCmd {
    AxisVector target{}; // machine coordinates
    double safeZ = 0.0;  // machine coordinates
    double feed = 0.0;   // 0 or less: the back-end's default positioning feed
    bool direct = false; // no lift to safeZ
};
struct BreakCmd {};
// The idle poll of inputs and outputs.
struct PollIoCmd {};
struct SetSignalCmd {
    int signal = 0;
    // For the PWM output: the on-the-fly flag of the controller's PWM command.
    bool on = false;
    // For the PWM output: the duty in percent.
    double value = 0.0;
};
struct HomeCmd {
    int axisMask = 0;
};
// Waits until the motion chain has executed everything.
struct SyncChainCmd {};
// Switches an output even when it has that state already.
struct QueueSetOutputCmd {
    int signal = 0;
    bool on = false;
};
struct UnlockDoorCmd {};
// Torch-height control on or off (the arc-OK state).
struct ThcCmd {
    bool on = false;
};
struct HandwheelJogCmd {
    bool on = false; // start, or stop
    int axis = 0;
    double step = 0.0;
    double speed = 0.0;
    bool flag = false; // passed on to the hand-wheel mode
};

using BackEndCommand = std::variant<RunProgramCmd, StopCmd, ResumeCmd, FeedOverrideCmd, SpindleOverrideCmd,
                                    TerminateCmd, JogCmd, MoveToCmd, BreakCmd, PollIoCmd, SetSignalCmd, HomeCmd,
                                    SyncChainCmd, QueueSetOutputCmd, UnlockDoorCmd, ThcCmd, HandwheelJogCmd>;

// Commands that start motion: ignored while the back-end is busy, otherwise
// answered once accepted, before the motion runs.
inline bool StartsMotion(const BackEndCommand& command)
{
    return std::holds_alternative<RunProgramCmd>(command) || std::holds_alternative<JogCmd>(command) ||
           std::holds_alternative<MoveToCmd>(command) || std::holds_alternative<HomeCmd>(command);
}
