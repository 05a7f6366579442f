#pragma once

#include "foundation/AxisVector.h"
#include "mainwindow/OffsetDisplay.h"
#include "mainwindow/OffsetDisplayView.h"

#include <functional>
#include <optional>
#include <string>

class FrameCoordPanels;
class GUI_Handler;
class MachineState;
class OperatorInputGate;
class wxWindow;

// The work-offset controls of the main window's four pages: the offset
// choices (by the offset right), the G43/G49 toggles and "Rotation...".
// They show the active machine state and change it through the window's
// offset commands, its MDI and its direct moves.
class FrameWorkOffsets final : private OffsetDisplayView {
public:
    static constexpr int RightChangeOffsets = 65312192;

    struct Parts {
        wxWindow& frame;
        GUI_Handler& handler;
        FrameCoordPanels& panels;
        OperatorInputGate& inputs;
        std::function<MachineState&()> state; // the active machine state
        std::function<bool(int right)> hasRight;
        std::function<bool()> programRunning;
        std::function<void(int offset)> selectOffset; // 0 G53 .. 6 G59
        // Shows "Machine running" and answers true while the machine is busy.
        std::function<bool()> refuseWhenBusy;
        std::function<void()> stopDirectMove;
        std::function<AxisVector()> machinePosition;
        std::function<bool(const std::string& line)> startMdi;
        // A move to a machine target; false when none started.
        std::function<bool(const AxisVector& target)> directMove;
        // The last MDI command ended with an error or a stop.
        std::function<bool()> commandFailed;
    };

    explicit FrameWorkOffsets(Parts parts);

    // The offset display: redrawn when forced or when something it shows
    // changed; the lowest Z (#977) and an automatic drum axis follow.
    void Update(bool force);
    static constexpr int LowestZVariable = 977;
    // The offset choices by the offset right; the toggles through the handler.
    void ApplyRights();
    // A click on any G43/G49 toggle.
    void OnLengthCompToggle();
    // "Rotation...": the dialog, then the rotation line and the rotary moves.
    void OnRotate();

private:
    void FollowWorkZero(MachineState& state);
    void SelectOffsetRow(int row) override;
    void SetOffsetState(int state) override;

    Parts m_parts;
    OffsetDisplay m_display;
    int m_shownState = -1;
    int m_rotaryAxis = 0; // the rotary axis last picked in the dialog
    // The rotary move of a dialog that also changed the rotation: it starts
    // once the rotation command has ended cleanly, and is dropped otherwise.
    std::optional<AxisVector> m_pendingRotary;
};
