/*
 * Searches for modules and puts questions to the operator in rounds, steered by the demo-mode
 * value the prompts hold. While its bit 1 is set another round follows, and 0 leads to the set-up
 * dialog, whose stored choice the loop condition then reads. After every question Withdrawn is
 * checked before the answer is used, so a dismissed question stores nothing.
 */
#include "mainwindow/ConnectionLoop.h"

#include "mainwindow/ConnectionPrompts.h"

namespace {
constexpr int ConnectBit = 2;
constexpr int HardwareRunAsDemo = 3;
} // namespace

ConnectionLoop::Result ConnectionLoop::Run(ConnectionPrompts& prompts, bool interactive)
{
    // Runs at least once: an undecided first start opens the set-up dialog.
    do {
        // Mode 3 also contains the connect bit (3 & 2 is 2), so it must be caught before the
        // search below.
        if (interactive && prompts.GetDemoMode() == HardwareRunAsDemo) {
            // The operator chose the simulation: answering modules never
            // take over, and the hardware selection is kept for later.
            prompts.DropModules();
            return Result::Decided;
        }
        if (interactive && (prompts.GetDemoMode() & ConnectBit)) {
            const int kind = prompts.CheckModulesOpen();
            if (kind >= 2)
                return Result::Connected;
            const ConnectionPrompts::NetworkCheck check = prompts.CheckNetworkProblem();
            if (prompts.Withdrawn())
                return Result::Withdrawn;
            if (check == ConnectionPrompts::Quit)
                return Result::Quit;
            if (check == ConnectionPrompts::Simulate) {
                prompts.DropModules();
                return Result::Decided;
            }
            ConnectionPrompts::Answer answer;
            if (check != ConnectionPrompts::NoProblem)
                answer = ConnectionPrompts::DemoMode;
            else if (kind == 1)
                answer = ConnectionPrompts::OpenDialog;
            else
                answer = prompts.AskHardwareProblem();
            if (prompts.Withdrawn())
                return Result::Withdrawn;
            // Jumps to the loop condition; the mode is unchanged, so the connect bit still holds
            // and the modules are searched again.
            if (answer == ConnectionPrompts::Retry)
                continue;
            if (answer == ConnectionPrompts::DemoMode) {
                prompts.SetDemoMode(1);
                prompts.DropModules();
            } else {
                // Mode 0 makes the next condition open the set-up dialog in this same round.
                prompts.SetDemoMode(0);
            }
        }
        if (!interactive || prompts.GetDemoMode() == 0) {
            prompts.OpenHardwareDialog();
            if (prompts.Withdrawn())
                return Result::Withdrawn;
            // From here a stored mode with the connect bit leads to a search instead of straight
            // back to the dialog.
            interactive = true;
        }
    } while (prompts.GetDemoMode() & ConnectBit);
    return Result::Decided;
}
