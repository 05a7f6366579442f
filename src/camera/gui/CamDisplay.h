#pragma once

#include "camera/CamDisplayModel.h"

#include <wx/dialog.h>

class CameraImagePanel;
class CameraMachineActions;
class VideoCam;
class wxBitmapButton;
class wxButton;
class wxChoice;
class wxMouseEvent;
class wxSlider;
class wxStaticText;
class wxToggleButton;

// The modeless "Camera Display" window: one camera's live picture with its
// crosshair and circle, the move to the crosshair, the work offset there,
// the circle size and the Z focus jog. The main window creates it, calls
// EnableJogControls whenever its jog enabling changes, and is told through
// CameraMachineActions::OnCameraDisplayClosed when it closes.
class CamDisplay final : public wxDialog {
public:
    CamDisplay(wxWindow* parent, VideoCam& cams, CameraMachineActions& machine);
    ~CamDisplay() override;

    void EnableJogControls(bool moveEnabled, bool focusEnabled);
    void DetachPreview() { m_model.DetachPreview(); }

    const CamDisplayModel& Model() const { return m_model; }
    wxChoice* CameraChoice() const { return m_choice; }
    wxToggleButton* MoveToggle() const { return m_move; }
    wxButton* OffsetButton() const { return m_offset; }
    wxStaticText* CircleLabel() const { return m_circleLabel; }
    wxSlider* CircleSlider() const { return m_circle; }
    wxBitmapButton* ZUpButton() const { return m_zUp; }
    wxBitmapButton* ZDownButton() const { return m_zDown; }
    CameraImagePanel* Picture() const { return m_picture; }

private:
    void ShowSelectedCamera();
    void OnJogMouse(wxMouseEvent& event);

    CamDisplayModel m_model;
    wxChoice* m_choice = nullptr;
    wxToggleButton* m_move = nullptr;
    wxButton* m_offset = nullptr;
    wxStaticText* m_circleLabel = nullptr;
    wxSlider* m_circle = nullptr;
    wxBitmapButton* m_zUp = nullptr;
    wxBitmapButton* m_zDown = nullptr;
    CameraImagePanel* m_picture = nullptr;
};
