/*
 * Connects two menu items to their dialogs and opens the PWM test on request from another window.
 * The Bind methods store the camera module, the back end and the override callback that the
 * handlers use later. Each handler holds an input gate section while its dialogs are open, and
 * settings that cannot be saved are reported to the operator.
 */
#include "mainwindow/gui/CameraPwmMenu.h"

#include "camera/CameraModule.h"
#include "camera/gui/CamView.h"
#include "foundation/LogMessage.h"
#include "interpreter/MachineState.h"
#include "interpreter/MachineStateBit.h"
#include "io/gui/CalibPwmDialog.h"
#include "io/gui/TestPwmDialog.h"
#include "mainwindow/OperatorInputGate.h"
#include "mainwindow/gui/MainMenuBar.h"
#include "mainwindow/gui/MenuHost.h"
#include "parameters/GeneralSettings.h"
#include "parameters/GuiParameters.h"
#include "parameters/MachineKinds.h"
#include "parameters/SettingsStore.h"
#include "parameters/TableFiles.h"
#include "widgets/gui/SaveFailure.h"

#include <wx/intl.h>
#include <wx/msgdlg.h>

CameraPwmMenu::CameraPwmMenu(MenuHost& host, MainMenuBar& menus) : m_host(host), m_menus(menus)
{}

CameraPwmMenu::~CameraPwmMenu() = default;

void CameraPwmMenu::BindCamera(CameraModule* cameras)
{
    // May be null, which means the camera module is off; OnCameras tests for it on each call.
    m_cameras = cameras;
    // Needs no right: without cameras it offers to switch the module on.
    m_menus.Bind(MainMenuBar::Item::Camera, [this] { OnCameras(); });
}

void CameraPwmMenu::BindPwm(BackEnd& backEnd, std::function<void(double)> setSpindleOverride)
{
    // Stored before the item is bound, because OnCalibratePwm dereferences the back end without a
    // test. OnTestPwm can be called earlier and then does nothing.
    m_backEnd = &backEnd;
    m_setSpindleOverride = std::move(setSpindleOverride);
    m_menus.Bind(MainMenuBar::Item::CalibPwm, [this] { OnCalibratePwm(); });
}

void CameraPwmMenu::OnCameras()
{
    OperatorInputGate::Section modal(m_host.Inputs());
    GuiParameters& gui = TheGuiParameters();
    if (m_cameras) {
        CamView view(&m_host.Window(), m_cameras->Cams(), GuiSettingsFile, gui);
        if (view.ShowModal() == wxID_OK) {
            view.DetachPreview();
            // The edited settings are already live at this point, so a failed save costs only
            // their persistence and is reported as such.
            if (!m_cameras->Cams().SaveConfig(GuiSettingsFile))
                ShowSaveFailure(&m_host.Window(), {GuiSettingsFile.GetName()},
                                _("The camera settings are in use until the program ends."));
        }
        return;
    }
    if (wxMessageBox(_("The camera module is deactivated.\nDo you wish to activate it?"), _("Camera module"),
                     wxYES_NO | wxCENTRE, &m_host.Window()) != wxYES)
        return;
    // The switch is set in the record first because Save writes the record as a whole.
    gui.camSupport = true;
    // Only a stored switch takes effect at the restart.
    if (!gui.Save(GuiSettingsFile)) {
        // Taken back so that the record agrees with the file again and a later save of other GUI
        // settings does not switch the module on unnoticed.
        gui.camSupport = false;
        wxMessageBox(wxString::Format(_("The settings could not be saved to %s."),
                                      wxString::FromUTF8(GuiSettingsFile.GetName())),
                     _("Camera module"), wxOK | wxICON_ERROR | wxCENTRE, &m_host.Window());
        return;
    }
    wxMessageBox(_("Please restart the software to\nactivate the camera module."), _("Camera module"), wxOK | wxCENTRE,
                 &m_host.Window());
}

void CameraPwmMenu::OnCalibratePwm()
{
    // Logged ahead of the busy check, so a refused request shows up in the log as well.
    LogMessage(19, "UserAction: MenuCalibPwm");
    if (m_host.RefuseWhenBusy())
        return;
    OperatorInputGate::Section modal(m_host.Inputs());
    MachineState& state = m_host.State();
    // The callback may be empty; otherwise the override goes to 100 percent, so it does not scale
    // the speed while the output is calibrated.
    if (m_setSpindleOverride)
        m_setSpindleOverride(100.0);
    // The dialog switches the output off however it is left.
    CalibPwmDialog dialog(&m_host.Window(), *m_backEnd, TheSettingsStore(), ParameterTableFile,
                          state.GetModeBit(MsbSpindleCw), [&state](bool on) { state.SetModeBit(MsbSpindleCw, on); });
    // SaveSettings runs only after OK, since the && stops at any other result.
    if (dialog.ShowModal() == wxID_OK && !dialog.SaveSettings())
        ShowSaveFailure(&m_host.Window(), {ParameterTableFile.GetName()},
                        _("The PWM calibration is in use until the program ends."));
}

void CameraPwmMenu::OnTestPwm(wxWindow& over)
{
    if (!m_backEnd)
        return;
    OperatorInputGate::Section modal(m_host.Inputs());
    LogMessage(19, "UserAction: PwmDoubleClick");
    const auto general = TheGeneralSettings();
    TestPwmDialog dialog(&m_host.Window(), *m_backEnd, MachineKinds::IsEngraver(general->MachineType),
                         general->LaserBias);
    // Half the size difference is added to the window's corner: a window at x 100 and 400 wide
    // with a 200 wide dialog gives 100 + 100 = 200. A dialog wider than the window gets a negative
    // share and sticks out equally on both sides.
    dialog.Move(over.GetScreenPosition() + (over.GetSize() - dialog.GetSize()) / 2);
    dialog.ShowModal();
}
