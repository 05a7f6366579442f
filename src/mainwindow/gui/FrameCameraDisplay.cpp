/*
 * Opens and hides a modeless camera window from a toggle button and passes its jog and move
 * requests on to callbacks. OnToggle builds a new window for each opening; closing comes back
 * through OnCameraDisplayClosed, which stores the window's place and releases the button. The jog
 * enabling is kept in two flags here, so that a window opened later, or let go after a question,
 * starts from the latest values.
 */
#include "mainwindow/gui/FrameCameraDisplay.h"

#include "camera/gui/CamDisplay.h"
#include "foundation/LogMessage.h"
#include "parameters/GuiParameters.h"
#include "widgets/gui/WxWindowPlacement.h"

#include <wx/tglbtn.h>

FrameCameraDisplay::FrameCameraDisplay(wxWindow& parent, VideoCam* cams, wxToggleButton& toggle, Machine machine,
                                       GuiParameters& gui)
    : m_parent(parent), m_cams(cams), m_toggle(toggle), m_machine(std::move(machine)), m_gui(gui)
{
    m_toggle.Enable(m_cams != nullptr);
    m_toggle.Bind(wxEVT_TOGGLEBUTTON, [this](wxCommandEvent&) { OnToggle(); });
}

FrameCameraDisplay::~FrameCameraDisplay()
{
    if (m_display != nullptr)
        m_display->DetachPreview();
}

void FrameCameraDisplay::OnToggle()
{
    if (m_cams == nullptr) {
        // The button has already flipped when its event arrives, so it is set back by hand.
        m_toggle.SetValue(false);
        return;
    }
    LogMessage(19, "UserAction: CamDisplay opened");
    if (m_display != nullptr && m_display->IsShown()) {
        // Closing frees the camera's display slot and reports back here.
        m_display->Close();
        return;
    }
    // A hidden display has let go of its camera; a fresh one takes it anew.
    if (m_display != nullptr)
        m_display->Destroy();
    m_display = new CamDisplay(&m_parent, *m_cams, *this);
    // The stored place is applied before Show, so the window does not appear elsewhere first and
    // then jump.
    WxWindowPlacement placement(*m_display);
    m_gui.LoadWindowPosAndSize(placement, DisplayWindowId);
    // The new window starts from the remembered flags; enableJogging then has them worked out
    // afresh, and the answer reaches this window through EnableControls because m_display is
    // already set.
    m_display->EnableJogControls(m_moveEnabled, m_focusEnabled);
    if (m_machine.enableJogging)
        m_machine.enableJogging();
    m_display->Show();
    m_toggle.SetValue(true);
}

void FrameCameraDisplay::EnableControls(bool moveEnabled, bool focusEnabled)
{
    // Remembered even without a window, for the next opening.
    m_moveEnabled = moveEnabled;
    m_focusEnabled = focusEnabled;
    if (m_display != nullptr)
        m_display->EnableJogControls(moveEnabled, focusEnabled);
}

void FrameCameraDisplay::HoldForQuestion(bool hold)
{
    if (m_display == nullptr || !m_display->IsShown())
        return;
    if (!hold) {
        m_display->EnableJogControls(m_moveEnabled, m_focusEnabled);
        return;
    }
    // The two flags stay untouched, so the release can restore them.
    m_display->EnableJogControls(false, false);
    m_display->Lower();
}

void FrameCameraDisplay::JogStart(int axis, bool positive, int speedIndex)
{
    // Calling an empty std::function throws, so a callback that was not supplied makes the request
    // do nothing.
    if (m_machine.jogStart)
        m_machine.jogStart(axis, positive, speedIndex);
}

void FrameCameraDisplay::JogStop()
{
    if (m_machine.jogStop)
        m_machine.jogStop();
}

void FrameCameraDisplay::MoveToCamera(bool toCamera)
{
    if (m_machine.moveToCamera)
        m_machine.moveToCamera(toCamera);
}

void FrameCameraDisplay::SetOffsetToCamera()
{
    if (m_machine.setOffsetToCamera)
        m_machine.setOffsetToCamera();
}

void FrameCameraDisplay::OnCameraDisplayClosed()
{
    m_toggle.SetValue(false);
    if (m_display != nullptr) {
        // The place is read from the window itself, so this comes before hiding it.
        SavePlace();
        // A modeless dialog without a cancel button is not hidden by closing.
        m_display->Hide();
    }
}

void FrameCameraDisplay::SavePlace()
{
    if (m_display == nullptr)
        return;
    WxWindowPlacement placement(*m_display);
    m_gui.SaveWindowPosAndSize(placement, DisplayWindowId);
}
