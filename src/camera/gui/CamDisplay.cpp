/*
 * Builds the window around one camera's live picture and passes each control's event on to
 * CamDisplayModel, which decides what it means for the camera or the machine. The constructor
 * creates the controls, fills the camera list, shows the first camera and only then binds the
 * handlers. ShowSelectedCamera serves both that first display and later choices, and reads the
 * circle state back from the model. The two Z buttons are handled by raw mouse events instead of
 * clicks, because a jog depends on when the button goes down and when it is let go or left.
 */
#include "camera/gui/CamDisplay.h"

#include "camera/gui/CameraButtonArt.h"
#include "camera/gui/CameraImagePanel.h"

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/gbsizer.h>
#include <wx/intl.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/tglbtn.h>

// The style holds no wxCLOSE_BOX, so the title bar asks for no close button of its own.
CamDisplay::CamDisplay(wxWindow* parent, VideoCam& cams, CameraMachineActions& machine)
    : wxDialog(parent, wxID_ANY, _("Camera Display"), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxRESIZE_BORDER | wxSTAY_ON_TOP),
      m_model(cams, machine)
{
    auto* panel = new wxPanel(this);
    auto* grid = new wxGridBagSizer(4, 4);
    grid->Add(
        new wxStaticText(panel, wxID_ANY, _("Select Camera"), wxDefaultPosition, wxDefaultSize, 0, "ID_STATICTEXT1"),
        {0, 0}, {1, 1}, wxALIGN_CENTER_VERTICAL);
    m_choice = new wxChoice(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, nullptr, 0, wxDefaultValidator,
                            "ID_CHOICE1");
    grid->Add(m_choice, {0, 1}, {1, 2}, wxEXPAND);
    m_move = new wxToggleButton(panel, wxID_ANY, _("Move to Crosshair"), wxDefaultPosition, wxDefaultSize, 0,
                                wxDefaultValidator, "ID_TOGGLEBUTTON1");
    grid->Add(m_move, {1, 0}, {1, 2}, wxEXPAND);
    m_offset = new wxButton(panel, wxID_ANY, _("Offset = Crosshair"), wxDefaultPosition, wxDefaultSize, 0,
                            wxDefaultValidator, "ID_BUTTON2");
    grid->Add(m_offset, {1, 2}, {1, 1}, wxEXPAND);
    m_circleLabel =
        new wxStaticText(panel, wxID_ANY, _("Circle diameter:"), wxDefaultPosition, wxDefaultSize, 0, "ID_STATICTEXT3");
    grid->Add(m_circleLabel, {2, 0}, {1, 1}, wxALIGN_CENTER_VERTICAL);
    m_circle = new wxSlider(panel, wxID_ANY, 0, 0, 100, wxDefaultPosition, wxDefaultSize,
                            wxSL_HORIZONTAL | wxSL_LABELS | wxSL_MIN_MAX_LABELS, wxDefaultValidator, "ID_SLIDER1");
    grid->Add(m_circle, {3, 0}, {1, 3}, wxEXPAND);
    // Only column 1 takes surplus width. The choice and the slider span it and therefore grow with
    // the window.
    grid->AddGrowableCol(1);

    auto* zColumn = new wxBoxSizer(wxVERTICAL);
    m_zUp = new wxBitmapButton(panel, wxID_ANY, CameraButtonArt::ArrowPicture(CameraButtonArt::Arrow::Up, 1),
                               wxDefaultPosition, wxDefaultSize, wxBU_AUTODRAW, wxDefaultValidator, "ID_JOGZUP");
    m_zDown = new wxBitmapButton(panel, wxID_ANY, CameraButtonArt::ArrowPicture(CameraButtonArt::Arrow::Down, -1),
                                 wxDefaultPosition, wxDefaultSize, wxBU_AUTODRAW, wxDefaultValidator, "ID_JOGZDOWN");
    zColumn->Add(m_zUp);
    zColumn->Add(m_zDown);

    auto* top = new wxBoxSizer(wxHORIZONTAL);
    top->Add(grid, 1, wxEXPAND | wxALL, 4);
    // Grid and spacer both have proportion 1 and share the width that the label and the Z buttons
    // leave over.
    top->AddStretchSpacer();
    top->Add(
        new wxStaticText(panel, wxID_ANY, _("Move Z\n(focus)"), wxDefaultPosition, wxDefaultSize, 0, "ID_STATICTEXT2"),
        0, wxALIGN_CENTER_VERTICAL | wxALL, 4);
    top->Add(zColumn, 0, wxALL, 4);

    m_picture = new CameraImagePanel(panel, "ID_IMAGEPANEL1");
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(top, 0, wxEXPAND);
    column->Add(m_picture, 1, wxEXPAND | wxALL, 4);
    panel->SetSizer(column);
    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(panel, 1, wxEXPAND);
    // The fit is made while the circle label and slider are still visible, so the window has room
    // for them when a later camera needs them.
    SetSizerAndFit(outer);

    for (const std::string& name : m_model.CameraNames())
        m_choice->Append(wxString::FromUTF8(name));
    // SetSelection raises no wxEVT_CHOICE, hence the direct call below. With an empty list
    // GetSelection gives wxNOT_FOUND (-1), and the model receives that value.
    if (m_choice->GetCount() > 0)
        m_choice->SetSelection(0);
    ShowSelectedCamera();

    m_choice->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { ShowSelectedCamera(); });
    m_move->Bind(wxEVT_TOGGLEBUTTON, [this](wxCommandEvent&) { m_model.MoveToCrosshair(m_move->GetValue()); });
    m_offset->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_model.OffsetToCrosshair(); });
    // Only the dragged thumb changes the circle.
    m_circle->Bind(wxEVT_SCROLL_THUMBTRACK, [this](wxScrollEvent& e) { m_model.SetCircleDiameter(e.GetPosition()); });
    // Both buttons share one handler, which tells them apart by the event object.
    for (wxBitmapButton* button : {m_zUp, m_zDown})
        for (auto type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_LEAVE_WINDOW})
            button->Bind(type, &CamDisplay::OnJogMouse, this);
    // Skip lets the dialog's own close handling follow once the model has been closed.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& e) {
        m_model.Close();
        e.Skip();
    });
}

CamDisplay::~CamDisplay() = default;

// Hands the zero-based list index and the picture panel to the model. Select has to come first,
// because the circle queries after it name no camera and answer for the selected one. Layout
// closes or reopens the gap when the circle controls change visibility.
void CamDisplay::ShowSelectedCamera()
{
    m_model.Select(m_choice->GetSelection(), m_picture);
    const bool shown = m_model.IsCircleControlShown();
    m_circleLabel->Show(shown);
    m_circle->Show(shown);
    m_circle->SetValue(m_model.CircleSliderValue());
    Layout();
}

// Turns a mouse event of a Z button into a press, release or leave for the model. Press is the
// starting value, as left-down is the only other type bound to this handler. The rectangle starts
// at 0,0 in the button's own coordinates: on a 32 by 32 button, position (31,10) is inside and
// (32,10) is outside.
void CamDisplay::OnJogMouse(wxMouseEvent& event)
{
    auto* button = static_cast<wxWindow*>(event.GetEventObject());
    CamDisplayModel::JogEvent kind = CamDisplayModel::JogEvent::Press;
    if (event.GetEventType() == wxEVT_LEFT_UP)
        kind = CamDisplayModel::JogEvent::Release;
    else if (event.GetEventType() == wxEVT_LEAVE_WINDOW)
        kind = CamDisplayModel::JogEvent::Leave;
    // Judged by the event's own position, so a press is not mistaken when the
    // pointer has already moved on by the time it is handled.
    const bool onButton = button != nullptr && wxRect(button->GetClientSize()).Contains(event.GetPosition());
    m_model.Jog(kind, button == m_zUp, onButton);
    event.Skip(); // the button keeps its pressed and released look
}

// The two flags work on separate groups: the crosshair move and the offset follow the first, both
// Z buttons the second. The camera choice and the circle slider stay usable either way.
void CamDisplay::EnableJogControls(bool moveEnabled, bool focusEnabled)
{
    m_move->Enable(moveEnabled);
    m_offset->Enable(moveEnabled);
    m_zUp->Enable(focusEnabled);
    m_zDown->Enable(focusEnabled);
}
