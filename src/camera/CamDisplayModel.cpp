/*
 * Passes the camera window's actions on to the camera list and the machine. It holds at most one
 * display slot, which is given back before another is taken and again on Close or destruction. The
 * selection counts from 0 with -1 for none, while VideoCam numbers cameras from 1, hence the + 1
 * in the calls.
 */
#include "camera/CamDisplayModel.h"

#include "camera/CameraMachineActions.h"
#include "camera/VideoCam.h"
#include "foundation/LogMessage.h"

CamDisplayModel::CamDisplayModel(VideoCam& cams, CameraMachineActions& machine) : m_cams(cams), m_machine(machine)
{}

CamDisplayModel::~CamDisplayModel()
{
    DetachPreview();
}

std::vector<std::string> CamDisplayModel::CameraNames() const
{
    std::vector<std::string> names;
    for (int n = 1; n <= m_cams.GetCameraCount(); ++n)
        names.push_back(m_cams.GetCameraName(n));
    return names;
}

void CamDisplayModel::Select(int index, CameraDisplayTarget* panel)
{
    DetachPreview();
    // With two cameras, index 1 attaches camera 2, while index 2 falls back to -1 and attaches
    // nothing.
    m_selected = index < m_cams.GetCameraCount() ? index : -1;
    if (m_selected >= 0)
        m_slot = m_cams.AttachDisplay(m_selected + 1, panel);
}

void CamDisplayModel::DetachPreview()
{
    // Makes repeated calls harmless: Close followed by the destructor detaches once.
    if (m_slot < 0)
        return;
    m_cams.DetachDisplay(m_slot);
    m_slot = -1;
}

bool CamDisplayModel::IsCircleControlShown() const
{
    const CamParams* params = m_cams.GetParams(m_selected + 1);
    return params == nullptr || params->IsCircleShown();
}

int CamDisplayModel::CircleSliderValue() const
{
    const CamParams* params = m_cams.GetParams(m_selected + 1);
    return params == nullptr ? 0 : static_cast<int>(params->GetCircleRadius() * 2.0);
}

void CamDisplayModel::SetCircleDiameter(int value)
{
    // Halved as a double so that odd diameters survive: 21 is stored as 10.5 and read back as 21.
    if (CamParams* params = m_cams.GetParams(m_selected + 1))
        params->SetCircleRadius(value / 2.0);
}

void CamDisplayModel::Jog(JogEvent event, bool up, bool pointerOnButton)
{
    // A release, a leave or a press off the buttons ends the jog. The stop is sent only if a press
    // set m_jogRunning, so a leave followed by a release sends one stop, not two.
    if (event != JogEvent::Press || !pointerOnButton) {
        if (m_jogRunning) {
            m_machine.JogStop();
            m_jogRunning = false;
        }
        return;
    }
    LogMessage(LogUserActions | LogMessageLevel, "UserAction: CameraDisplay JogMouseClick");
    // Set before the start: a start the machine refuses is still ended by
    // the release, which stops whatever jog runs then.
    m_jogRunning = true;
    m_machine.JogStart(ZAxis, up, -1);
}

void CamDisplayModel::MoveToCrosshair(bool toCamera)
{
    m_machine.MoveToCamera(toCamera);
}

void CamDisplayModel::OffsetToCrosshair()
{
    m_machine.SetOffsetToCamera();
}

void CamDisplayModel::Close()
{
    DetachPreview();
    m_machine.OnCameraDisplayClosed();
}
