/*
 * Keeps the main window's offset controls in step with the active machine state and passes the
 * operator's changes on. Update is the centre: it refreshes the display, which answers through the
 * view methods at the end, lets the lowest Z and the drum axis follow, and starts a rotary move
 * that OnRotate left waiting. It must therefore be called repeatedly, or such a move would stay
 * pending.
 */
#include "mainwindow/gui/FrameWorkOffsets.h"

#include "coordinates/Transformation.h"
#include "coordinates/gui/RotateDialog.h"
#include "foundation/LogMessage.h"
#include "interpreter/MachineState.h"
#include "mainwindow/GUI_Handler.h"
#include "mainwindow/MachineLayout.h"
#include "mainwindow/OperatorInputGate.h"
#include "mainwindow/WorkOffsets.h"
#include "mainwindow/gui/FrameCoordPanels.h"
#include "mainwindow/gui/JogPictures.h"
#include "parameters/AxisMapping.h"
#include "parameters/AxisParameters.h"
#include "parameters/GeneralSettings.h"
#include "parameters/SettingsSnapshot.h"
#include "parameters/SettingsStore.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/tglbtn.h>

namespace {

const char* const OffsetChoices[] = {"ID_CHOICE1", "ID_CHOICE2", "ID_CHOICE3", "ID_CHOICE4"};
const char* const LengthToggles[] = {"ID_TOGGLEBUTTON8", "ID_TOGGLEBUTTON9", "ID_TOGGLEBUTTON10", "ID_TOGGLEBUTTON11"};

// Gives null when the window is absent or of another type, so each caller tests the result and
// skips that control.
template <class T> T* FindOffsetControl(wxWindow& root, const char* name)
{
    return dynamic_cast<T*>(wxWindow::FindWindowByName(name, &root));
}

} // namespace

FrameWorkOffsets::FrameWorkOffsets(Parts parts)
    : m_parts(std::move(parts)), m_display(static_cast<OffsetDisplayView&>(*this), m_parts.handler)
{
    // A pick without the right is answered with a forced update, which shows the active offset
    // again in place of the picked row.
    for (const char* name : OffsetChoices)
        if (auto* choice = FindOffsetControl<wxChoice>(m_parts.frame, name))
            choice->Bind(wxEVT_CHOICE, [this](wxCommandEvent& e) {
                // A choice enabled before a log-out must not outlive the right.
                if (m_parts.hasRight(RightChangeOffsets))
                    m_parts.selectOffset(e.GetSelection());
                else
                    Update(true);
            });
    for (const char* name : LengthToggles)
        if (auto* toggle = FindOffsetControl<wxToggleButton>(m_parts.frame, name))
            toggle->Bind(wxEVT_TOGGLEBUTTON, [this](wxCommandEvent&) { OnLengthCompToggle(); });
    if (auto* rotate = FindOffsetControl<wxButton>(m_parts.frame, "ID_BUTTON22")) {
        rotate->Enable();
        rotate->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnRotate(); });
    }
    Update(true);
}

void FrameWorkOffsets::Update(bool force)
{
    // Forced after the read-outs were made anew: their colours too.
    if (force)
        m_shownState = -1;
    MachineState& state = m_parts.state();
    m_display.Update(state, force);
    FollowWorkZero(state);
    // The goal is copied and cleared before anything is started, so a further Update cannot start
    // the same move twice.
    if (m_pendingRotary && !m_parts.programRunning()) {
        const AxisVector goal = *m_pendingRotary;
        m_pendingRotary.reset();
        if (m_parts.commandFailed())
            LogMessage(19, "%s", "Rotary move dropped: the rotation command did not end cleanly");
        else
            m_parts.directMove(goal);
    }
}

void FrameWorkOffsets::FollowWorkZero(MachineState& state)
{
    // The lowest Z the tool may reach, with its length.
    const double zMin = state.GetAxisMin(2);
    // Written on a difference alone, since this runs with each Update.
    if (state.GetVar(LowestZVariable) != zMin)
        state.SetVar(LowestZVariable, zMin);
    const auto axes = TheAxisParameters();
    // A running program reads the drum axis ahead of the machine: it keeps
    // the one it started with until it ends.
    if (!axes->AutoDrumPos || m_parts.programRunning())
        return;
    // The zero vector taken from work to machine coordinates is the machine position of the work
    // zero, from which the drum axis is placed.
    const XyzVector drum = MachineLayout::DrumPosition(state.GetPublishedTrans().WorkToMachine(AxisVector()),
                                                       TheGeneralSettings()->DefaultRotDia);
    // Without this test each Update would edit the stored axis parameters.
    if (drum != axes->DrumPos)
        TheSettingsStore().EditAxisParameters([&drum](AxisParameters& a) { a.DrumPos = drum; });
}

void FrameWorkOffsets::ApplyRights()
{
    const bool mayChange = m_parts.hasRight(RightChangeOffsets);
    for (const char* name : OffsetChoices)
        if (auto* choice = FindOffsetControl<wxChoice>(m_parts.frame, name))
            choice->Enable(mayChange);
    m_parts.handler.EnableControls(GUI_Handler::KeyToolLength, true);
}

void FrameWorkOffsets::OnLengthCompToggle()
{
    m_display.OnToggle(m_parts.state(), m_parts.programRunning());
}

void FrameWorkOffsets::OnRotate()
{
    LogMessage(19, "UserAction: RotateDialog");
    if (m_parts.refuseWhenBusy())
        return;
    // Stopped first, because the position read below is the base for the dialog and for the rotary
    // goal.
    m_parts.stopDirectMove();
    MachineState& state = m_parts.state();
    const TransformationView t = state.GetPublishedTrans();
    const AxisVector machine = m_parts.machinePosition();
    const auto mapping = TheAxisMapping();
    std::string line;
    std::optional<AxisVector> goal;
    {
        // The inner scope ends the dialog and the input pause before a rotation or a move is
        // started.
        const OperatorInputGate::Section paused(m_parts.inputs);
        // The direction the work X axis points in: under an uneven scaling
        // or a tilt that is not the sum of the G68 angles.
        RotateDialog dialog(&m_parts.frame, *mapping, t.TransformAngle(0.0), t.MachineToWork(machine), m_rotaryAxis);
        dialog.SetAxisPicture(JogPictures::Draw(JogPictures::Cross0));
        if (dialog.ShowModal() != wxID_OK)
            return;
        line = dialog.RotationLine();
        // An axis left alone in the dialog answers with no value, which differs from a target of
        // 0. The goal itself may also be empty.
        goal = WorkOffsets::RotaryGoal(machine, &t, *mapping, [&dialog](int name) -> std::optional<double> {
            if (!dialog.IsAxisChanged(name))
                return std::nullopt;
            return dialog.GetAxisTarget(name);
        });
    }
    // The rotary move cannot start while the rotation command runs: it
    // follows when that has ended.
    m_pendingRotary.reset();
    // An empty line means that the dialog asks for no rotation, and the rotary move starts at once
    // below.
    if (!line.empty() && m_parts.startMdi(line)) {
        m_pendingRotary = goal;
        return;
    }
    if (goal)
        m_parts.directMove(*goal);
}

void FrameWorkOffsets::SelectOffsetRow(int row)
{
    // The same row goes to the choices of all pages. SetSelection sends no choice event, so this
    // does not come back as an operator's pick.
    for (const char* name : OffsetChoices)
        if (auto* choice = FindOffsetControl<wxChoice>(m_parts.frame, name); choice && choice->GetSelection() != row)
            choice->SetSelection(row);
}

void FrameWorkOffsets::SetOffsetState(int state)
{
    // The panels are touched on a change alone; a forced Update sets the remembered state to -1 to
    // get past this test.
    if (state == m_shownState)
        return;
    m_shownState = state;
    m_parts.panels.SetOffsetState(state);
}
