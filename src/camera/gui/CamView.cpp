/*
 * Builds the camera setup dialog in code and connects its controls to CamViewModel, so that a
 * change goes to the model as soon as it is made. Choosing a camera drives the rest:
 * OnSelectCamera hands the preview to the model, LoadCameraSettings copies the camera's state into
 * the controls, and BuildPropertyRows makes one row for each picture property. Loading uses
 * setters that raise no change events, so filling the controls does not write the values back. The
 * device sizes are probed on a worker thread while the GUI thread waits behind a progress window.
 * The preview is detached on OK, on Cancel and again in the destructor.
 */
#include "camera/gui/CamView.h"

#include "foundation/gui/TrUtf8.h"

#include "camera/gui/CameraButtonArt.h"
#include "camera/gui/CameraImagePanel.h"
#include "camera/gui/PropertyRow.h"

#include <wx/app.h>
#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/clrpicker.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/progdlg.h>
#include <wx/radiobox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <atomic>
#include <chrono>
#include <future>

namespace {

wxColour ToWx(CamColour c)
{
    return wxColour(c.red, c.green, c.blue);
}

// Carries over red, green and blue only; the alpha of a wxColour is dropped.
CamColour FromWx(const wxColour& c)
{
    return {c.Red(), c.Green(), c.Blue()};
}

// The name is the window's internal name, by which wxWidgets can look the control up; the user
// sees only the text.
wxStaticText* Label(wxWindow* parent, const wxString& text, const char* name)
{
    return new wxStaticText(parent, wxID_ANY, text, wxDefaultPosition, wxDefaultSize, 0, name);
}

} // namespace

// The camera list is filled and the first camera selected only after all pages exist, because
// loading a camera writes to controls on each of them.
CamView::CamView(wxWindow* parent, VideoCam& cams, ParaFile& settings, GuiParameters& gui)
    : BaseDialog(parent, wxID_ANY, _("CamSetup"), WindowId, wxDefaultPosition, wxDefaultSize,
                 wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER),
      m_model(cams, settings, gui)
{
    auto* column = new wxBoxSizer(wxVERTICAL);
    BuildHeader(column);

    auto* body = new wxBoxSizer(wxHORIZONTAL);
    m_preview = new CameraImagePanel(this, "ID_IMAGEPANEL1");
    body->Add(m_preview, 1, wxEXPAND | wxALL, 4);
    auto* book = new wxNotebook(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, "ID_NOTEBOOK1");
    // This page starts empty. Its sizer is kept in a member, since the rows are made anew for each
    // selected camera.
    m_propertyPage = new wxPanel(book, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "ID_PANEL2");
    m_propertySizer = new wxBoxSizer(wxVERTICAL);
    m_propertyPage->SetSizer(m_propertySizer);
    book->AddPage(m_propertyPage, _("Picture Settings"));
    book->AddPage(BuildGeneralPage(book), _("General settings"));
    book->AddPage(BuildCrossPage(book), _("Cross Settings"));
    body->Add(book, 0, wxEXPAND | wxALL, 4);
    column->Add(body, 1, wxEXPAND);
    column->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 4);
    // The property page has no rows yet at this fit; BuildPropertyRows fits the dialog again.
    SetSizerAndFit(column);

    // The extra first entry makes the list index equal to the camera number, which starts at 1:
    // index 2 is camera 2, and index 0 means no camera.
    m_camera->Append(_("nothing selected"));
    for (const std::string& name : m_model.CameraNames())
        m_camera->Append(wxString::FromUTF8(name));
    m_camera->SetSelection(0);
    // More than one entry means that at least one camera exists. SetSelection raises no event, so
    // the handler is called directly.
    if (m_camera->GetCount() > 1) {
        m_camera->SetSelection(1);
        OnSelectCamera();
    }
    // The preview is detached before the dialog ends, so the model no longer holds the panel
    // afterwards. Skip is needed, because without it the standard handling of OK and Cancel would
    // not run and the dialog would stay open.
    for (int id : {wxID_OK, wxID_CANCEL})
        Bind(
            wxEVT_BUTTON,
            [this](wxCommandEvent& e) {
                m_model.DetachPreview();
                e.Skip();
            },
            id);
    CentreOnParent();
}

// Covers endings that did not pass through the OK or Cancel handler. The rows go here, while their
// parent page still exists; the base class destroys the child windows only after this body.
CamView::~CamView()
{
    m_model.DetachPreview();
    m_rows.clear();
}

// Builds the top row. Sizes given in dialog units through ConvertDialogToPixels follow the
// dialog's font.
void CamView::BuildHeader(wxSizer* column)
{
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(Label(this, _("Select Camera:"), "ID_STATICTEXT1"), 0, wxALIGN_CENTER_VERTICAL | wxALL, 4);
    m_camera = new wxChoice(this, wxID_ANY, wxDefaultPosition, ConvertDialogToPixels(wxSize(100, 15)), 0, nullptr, 0,
                            wxDefaultValidator, "ID_CHOICE1");
    row->Add(m_camera, 0, wxALIGN_CENTER_VERTICAL | wxALL, 4);
    // wxTE_PROCESS_ENTER is required for the wxEVT_TEXT_ENTER handler below; without it Enter
    // would not store the name.
    m_name = new wxTextCtrl(this, wxID_ANY, _("MyCamera"), wxDefaultPosition, ConvertDialogToPixels(wxSize(100, 15)),
                            wxTE_PROCESS_ENTER, wxDefaultValidator, "ID_TEXTCTRL4");
    m_name->Disable();
    row->Add(m_name, 0, wxALIGN_CENTER_VERTICAL | wxALL, 4);
    m_changeName = new wxButton(this, wxID_ANY, _("Change Name"), wxDefaultPosition, wxDefaultSize, 0,
                                wxDefaultValidator, "ID_BUTTON3");
    row->Add(m_changeName, 0, wxALIGN_CENTER_VERTICAL | wxALL, 4);
    // The text is a placeholder until LoadCameraSettings puts in the device name of the selected
    // camera.
    m_deviceName = new wxStaticText(this, wxID_ANY, "/dev/video0", wxDefaultPosition,
                                    ConvertDialogToPixels(wxSize(100, 15)), 0, "ID_STATICTEXT5");
    row->Add(m_deviceName, 0, wxALIGN_CENTER_VERTICAL | wxALL, 4);
    row->AddStretchSpacer();
    m_deactivate = new wxButton(this, wxID_ANY, _("Deactivate module"), wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT,
                                wxDefaultValidator, "ID_BUTTON1");
    row->Add(m_deactivate, 0, wxALIGN_CENTER_VERTICAL | wxALL, 4);
    column->Add(row, 0, wxEXPAND);

    m_camera->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { OnSelectCamera(); });
    // The button only unlocks the field. The name is stored when Enter is pressed, which locks the
    // field again.
    m_changeName->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        m_name->Enable();
        m_name->SetFocus();
    });
    m_name->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) {
        m_model.Rename(m_name->GetValue().utf8_string());
        m_name->Disable();
    });
    m_deactivate->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnDeactivate(); });
}

// Returns the page as a child of the notebook; the caller adds it as a tab. The handlers reach the
// controls through this, so they see the members as they are at the time of the event.
wxPanel* CamView::BuildGeneralPage(wxNotebook* book)
{
    auto* page = new wxPanel(book, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "ID_PANEL3");
    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* resolution = new wxBoxSizer(wxHORIZONTAL);
    resolution->Add(Label(page, _("HW-Resolution"), "ID_STATICTEXT6"), 0, wxALIGN_CENTER_VERTICAL | wxALL, 4);
    m_resolution =
        new wxChoice(page, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, nullptr, 0, wxDefaultValidator, "ID_CHOICE2");
    resolution->Add(m_resolution, 1, wxALIGN_CENTER_VERTICAL | wxALL, 4);
    column->Add(resolution, 0, wxEXPAND);
    m_grey = new wxCheckBox(page, wxID_ANY, _("Gray"), wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                            "ID_CHECKBOX2");
    column->Add(m_grey, 0, wxALL, 4);

    auto* rotation = new wxStaticBoxSizer(wxVERTICAL, page, _("Rotation"));
    // The position in this list is the rotation number: it is passed to SetRotation, and
    // LoadCameraSettings uses the stored rotation as an index into m_rotation. A reordering here
    // would change the meaning of both.
    const wxString names[] = {_("none"), TrUtf8("90° cw"), TrUtf8("90° ccw"), TrUtf8("180°"), _("adjustable")};
    for (int i = 0; i < 5; ++i) {
        const std::string name = "ID_RADIOBUTTON" + std::to_string(i + 1);
        // wxRB_GROUP on the first button only puts all five into one group, in which a single
        // button can be set.
        auto* button = new wxRadioButton(rotation->GetStaticBox(), wxID_ANY, names[i], wxDefaultPosition, wxDefaultSize,
                                         i == 0 ? wxRB_GROUP : 0, wxDefaultValidator, name);
        rotation->Add(button, 0, wxALL, 2);
        m_rotation.push_back(button);
        // The index is captured by value, as the loop variable is gone when the event comes. The
        // angle field is created after this loop, but it exists by the time a button can be
        // pressed. When SetRotation returns false, the focus moves to the angle field.
        button->Bind(wxEVT_RADIOBUTTON, [this, i](wxCommandEvent&) {
            m_angle->Enable(i == CamViewModel::RotateAdjustable);
            if (!m_model.SetRotation(i))
                m_angle->SetFocus();
        });
    }
    m_angle = new wxTextCtrl(rotation->GetStaticBox(), wxID_ANY, "", wxDefaultPosition, wxDefaultSize,
                             wxTE_RIGHT | wxTE_PROCESS_ENTER, wxDefaultValidator, "ID_TEXTCTRL3");
    m_angle->Disable();
    rotation->Add(m_angle, 0, wxEXPAND | wxALL, 2);
    column->Add(rotation, 0, wxEXPAND | wxALL, 4);

    const wxString mirrors[] = {_("none"), _("horizontal"), _("vertical"), _("hor.+vert.")};
    // One column, so the choices stand below each other. The entry's index is the mirror value
    // exchanged with the model.
    m_mirror = new wxRadioBox(page, wxID_ANY, _("Mirror"), wxDefaultPosition, wxDefaultSize, 4, mirrors, 1,
                              wxRA_SPECIFY_COLS, wxDefaultValidator, "ID_RADIOBOX2");
    column->Add(m_mirror, 0, wxEXPAND | wxALL, 4);
    column->Add(Label(page, _("Frame rate"), "ID_STATICTEXT4"), 0, wxALL, 4);
    m_frameRate = new wxSlider(page, wxID_ANY, 10, 1, 60, wxDefaultPosition, wxDefaultSize,
                               wxSL_HORIZONTAL | wxSL_AUTOTICKS | wxSL_TOP | wxSL_LABELS | wxSL_MIN_MAX_LABELS,
                               wxDefaultValidator, "ID_SLIDER1");
    m_frameRate->SetTickFreq(10);
    column->Add(m_frameRate, 0, wxEXPAND | wxALL, 4);
    page->SetSizer(column);

    // The selection is read back from the model after success and failure alike, since a refused
    // size can leave the device at its former one. If entry 0 is picked but the model still
    // reports entry 2, the list goes back to 2. A failure without a text shows no message, and a
    // negative index leaves the list as it is.
    m_resolution->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) {
        std::string error;
        if (!m_model.SetResolution(m_resolution->GetSelection(), error) && !error.empty())
            wxMessageBox(wxString::FromUTF8(error), _("Camera"), wxOK | wxICON_WARNING, this);
        const int current = m_model.CurrentResolution();
        if (current >= 0)
            m_resolution->SetSelection(current);
    });
    m_grey->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { m_model.SetGrey(m_grey->GetValue()); });
    // The typed angle is passed on only when Enter is pressed, as text for the model to read.
    m_angle->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { m_model.SetAngle(m_angle->GetValue().utf8_string()); });
    m_mirror->Bind(wxEVT_RADIOBOX, [this](wxCommandEvent&) { m_model.SetMirror(m_mirror->GetSelection()); });
    m_frameRate->Bind(wxEVT_SLIDER, [this](wxCommandEvent&) { m_model.SetFrameRate(m_frameRate->GetValue()); });
    return page;
}

// Builds the overlay page: colours, visibility, the cross position, the circle size and the pad of
// move buttons. Like the general page, it is returned for the caller to add.
wxPanel* CamView::BuildCrossPage(wxNotebook* book)
{
    auto* page = new wxPanel(book, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "ID_PANEL4");
    auto* grid = new wxFlexGridSizer(3, 4, 4);
    grid->Add(Label(page, _("Cross color:"), "ID_STATICTEXT2"), 0, wxALIGN_CENTER_VERTICAL);
    m_crossColour = new wxColourPickerCtrl(page, wxID_ANY, *wxBLACK, wxDefaultPosition, wxDefaultSize,
                                           wxCLRP_DEFAULT_STYLE, wxDefaultValidator, "ID_COLOURPICKERCTRL1");
    grid->Add(m_crossColour);
    m_crossVisible = new wxCheckBox(page, wxID_ANY, _("visible"), wxDefaultPosition, wxDefaultSize, 0,
                                    wxDefaultValidator, "ID_CHECKBOX1");
    m_crossVisible->SetValue(true);
    grid->Add(m_crossVisible, 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(Label(page, _("Cross position: X"), "ID_STATICTEXT3"), 0, wxALIGN_CENTER_VERTICAL);
    // Read-only: the position changes through the move buttons, and the texts come from the model.
    m_crossX = new wxTextCtrl(page, wxID_ANY, "", wxDefaultPosition, wxDefaultSize,
                              wxTE_READONLY | wxTE_RIGHT | wxSUNKEN_BORDER, wxDefaultValidator, "ID_TEXTCTRL1");
    grid->Add(m_crossX);
    // The grid has three columns and fills them in order. This empty cell completes the row, so
    // that the next label starts a new one.
    grid->AddSpacer(0);
    grid->Add(Label(page, _("Y"), "ID_STATICTEXT7"), 0, wxALIGN_CENTER_VERTICAL | wxALIGN_RIGHT);
    m_crossY = new wxTextCtrl(page, wxID_ANY, "", wxDefaultPosition, wxDefaultSize,
                              wxTE_READONLY | wxTE_RIGHT | wxSUNKEN_BORDER, wxDefaultValidator, "ID_TEXTCTRL2");
    grid->Add(m_crossY);
    grid->AddSpacer(0);
    grid->Add(Label(page, _("Circle color:"), "ID_STATICTEXT8"), 0, wxALIGN_CENTER_VERTICAL);
    m_circleColour = new wxColourPickerCtrl(page, wxID_ANY, *wxBLACK, wxDefaultPosition, wxDefaultSize,
                                            wxCLRP_DEFAULT_STYLE, wxDefaultValidator, "ID_COLOURPICKERCTRL2");
    grid->Add(m_circleColour);
    m_circleVisible = new wxCheckBox(page, wxID_ANY, _("visible"), wxDefaultPosition, wxDefaultSize, 0,
                                     wxDefaultValidator, "ID_CHECKBOX3");
    grid->Add(m_circleVisible, 0, wxALIGN_CENTER_VERTICAL);

    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(grid, 0, wxALL, 4);
    column->Add(Label(page, _("Circle Diameter:"), "ID_STATICTEXT9"), 0, wxALL, 4);
    m_circle = new wxSlider(page, wxID_ANY, 10, 0, 100, wxDefaultPosition, wxSize(251, 45),
                            wxSL_HORIZONTAL | wxSL_LABELS | wxSL_MIN_MAX_LABELS, wxDefaultValidator, "ID_SLIDER2");
    column->Add(m_circle, 0, wxALL, 4);

    using Arrow = CameraButtonArt::Arrow;
    // One pad button: direction is its index in m_moves, row and col its place in the 3 by 3 pad.
    struct Move {
        CamViewModel::Direction direction;
        const char* name;
        int row, col;
    };
    const Move moves[] = {{CamViewModel::Up, "ID_UP", 0, 1},
                          {CamViewModel::Down, "ID_DOWN", 2, 1},
                          {CamViewModel::Left, "ID_LEFT", 1, 0},
                          {CamViewModel::Right, "ID_RIGHT", 1, 2},
                          {CamViewModel::Reset, "ID_RESET", 1, 1}};
    // Looked up by Direction, so this order has to match the values 0 to 3 of Up, Down, Left and
    // Right. Reset is sorted out before the lookup and needs no entry.
    const Arrow arrows[] = {Arrow::Up, Arrow::Down, Arrow::Left, Arrow::Right};
    auto* pad = new wxGridSizer(3, 3, 2, 2);
    // A wxGridSizer fills its cells in the order of adding, row by row, while the moves are listed
    // in another order. The buttons are therefore collected by cell first: Right at row 1, column
    // 2 gets index 1 * 3 + 2 = 5, and Down gets 2 * 3 + 1 = 7.
    std::vector<wxWindow*> cells(9, nullptr);
    m_moves.assign(5, nullptr);
    for (const Move& move : moves) {
        const wxBitmap picture = move.direction == CamViewModel::Reset
                                     ? CameraButtonArt::ResetPicture()
                                     : CameraButtonArt::ArrowPicture(arrows[move.direction]);
        auto* button = new wxBitmapButton(page, wxID_ANY, picture, wxDefaultPosition, wxDefaultSize, wxBU_AUTODRAW,
                                          wxDefaultValidator, move.name);
        m_moves[static_cast<std::size_t>(move.direction)] = button;
        cells[static_cast<std::size_t>(move.row * 3 + move.col)] = button;
        // The direction is copied into the handler, because the moves array ends with this
        // function. MoveCross returns the X and Y texts to show after the step.
        button->Bind(wxEVT_BUTTON, [this, direction = move.direction](wxCommandEvent&) {
            const auto shown = m_model.MoveCross(direction);
            m_crossX->ChangeValue(wxString::FromUTF8(shown.first));
            m_crossY->ChangeValue(wxString::FromUTF8(shown.second));
        });
    }
    // The four corners, cells 0, 2, 6 and 8, stay null and need spacers, or the buttons after them
    // would slide forward.
    for (wxWindow* cell : cells) {
        if (cell != nullptr)
            pad->Add(cell);
        else
            pad->AddSpacer(0);
    }
    column->Add(pad, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 4);
    page->SetSizer(column);

    m_crossColour->Bind(wxEVT_COLOURPICKER_CHANGED, [this](wxColourPickerEvent&) { SendCross(); });
    m_crossVisible->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { SendCross(); });
    m_circleColour->Bind(wxEVT_COLOURPICKER_CHANGED, [this](wxColourPickerEvent&) { SendCircle(); });
    m_circleVisible->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { SendCircle(); });
    // THUMBTRACK follows the thumb while it is dragged; CHANGED also reports a new position set by
    // key or by a click on the track.
    for (auto type : {wxEVT_SCROLL_THUMBTRACK, wxEVT_SCROLL_CHANGED})
        m_circle->Bind(type, [this](wxScrollEvent& e) { m_model.SetCircleDiameter(e.GetPosition()); });
    return page;
}

// The index is not checked: the direction must be one of the five the pad was built with.
wxBitmapButton* CamView::MoveButton(CamViewModel::Direction direction) const
{
    return m_moves[static_cast<std::size_t>(direction)];
}

// The model takes visibility and colour together, so a change of either control sends the current
// value of both.
void CamView::SendCross()
{
    m_model.SetCross(m_crossVisible->GetValue(), FromWx(m_crossColour->GetColour()));
}

// Works like SendCross. The diameter is not part of it and goes through the slider's own handler.
void CamView::SendCircle()
{
    m_model.SetCircle(m_circleVisible->GetValue(), FromWx(m_circleColour->GetColour()));
}

// Runs for the first camera and for each later choice. The settings come before the property rows,
// so the size probing has finished with the device when the properties are read. With "nothing
// selected" only the rows are removed; the other controls keep their last values.
void CamView::OnSelectCamera()
{
    m_model.Select(m_camera->GetSelection(), m_preview);
    if (m_model.GetSelected() > 0) {
        LoadCameraSettings();
        BuildPropertyRows();
    } else if (!m_rows.empty()) {
        m_rows.clear();
        m_propertyPage->Layout();
    }
}

// Takes one copy of the model's state and spreads it over the controls. It ends with
// LoadResolutions, so it does not return before the device has been probed.
void CamView::LoadCameraSettings()
{
    const CamViewState state = m_model.State();
    m_deviceName->SetLabel(wxString::FromUTF8(state.deviceName));
    m_name->ChangeValue(wxString::FromUTF8(state.cameraName));
    m_crossColour->SetColour(ToWx(state.crossColour));
    m_crossVisible->SetValue(state.crossShown);
    m_circleColour->SetColour(ToWx(state.circleColour));
    m_circleVisible->SetValue(state.circleShown);
    m_circle->SetValue(state.circleSlider);
    m_crossX->ChangeValue(wxString::FromUTF8(state.crossX));
    m_crossY->ChangeValue(wxString::FromUTF8(state.crossY));
    m_angle->ChangeValue(wxString::FromUTF8(state.angle));
    m_grey->SetValue(state.grey);
    m_mirror->SetSelection(state.mirror);
    // The rotation must be 0 to 4, as the index is not checked. Setting one radio button clears
    // the others of its group.
    m_rotation[static_cast<std::size_t>(state.rotation)]->SetValue(true);
    m_angle->Enable(state.rotation == CamViewModel::RotateAdjustable);
    LoadResolutions();
}

// Fills the size list for the selected camera and blocks until the probing is done. When it fails,
// a message appears, the list stays empty and the frame rate slider keeps its value.
void CamView::LoadResolutions()
{
    m_resolution->Clear();
    // Written by the worker and read here, hence atomic. It is declared before probe on purpose:
    // locals are destroyed in reverse order and the future of std::async waits for its task, so
    // the worker cannot outlive this variable even if an exception leaves the function.
    std::atomic<int> step{0};
    // The probing reopens the device many times: a worker does it while a
    // progress window keeps the GUI alive.
    auto probe = std::async(std::launch::async,
                            [this, &step] { return m_model.EnumerateResolutions([&step](int s) { step.store(s); }); });
    {
        // The inner block removes the progress window, and with it the lock on the other windows,
        // before a message or the list is shown.
        wxProgressDialog progress(_("Enumerating resolutions"), _("Please wait..."), 17, this,
                                  wxPD_APP_MODAL | wxPD_AUTO_HIDE);
        // Waits at most 20 ms a round, so the window keeps reacting and the end is noticed soon.
        // Without wxPD_CAN_ABORT there is no cancel button, and the result of Update is not
        // needed.
        while (probe.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready)
            progress.Update(step.load());
    }
    // get() also rethrows an exception raised in the worker.
    if (!probe.get()) {
        wxMessageBox(_("Error during enumerate HW resolutions."), wxMessageBoxCaptionStr, wxOK, this);
        return;
    }
    // The entries keep the model's order, because SetResolution and CurrentResolution exchange the
    // index in this list.
    for (const CaptureFormat& size : m_model.GetResolutions())
        m_resolution->Append(wxString::FromUTF8(CamViewModel::ResolutionText(size)));
    const int current = m_model.CurrentResolution();
    // A negative index means there is no entry to mark, and the list stays without a selection.
    if (current >= 0)
        m_resolution->SetSelection(current);
    m_frameRate->SetValue(m_model.FrameRate(m_frameRate->GetValue()));
}

// Drops the rows of the former camera before making those of the new one.
void CamView::BuildPropertyRows()
{
    m_rows.clear();
    for (const CamProperty& property : m_model.Properties()) {
        // The callback holds only this. The dialog owns the rows and clears them in its
        // destructor, so the pointer stays valid as long as a row exists.
        auto row = std::make_unique<PropertyRow>(m_propertyPage, property,
                                                 [this](int id, int value) { m_model.SetProperty(id, value); });
        m_propertySizer->Add(row->GetSizer(), 0, wxEXPAND);
        m_rows.push_back(std::move(row));
    }
    // Works from the inside out: first the page takes in the new rows, then the dialog is resized
    // around it and lays out its own content.
    m_propertyPage->FitInside();
    m_propertyPage->Layout();
    Fit();
    Layout();
}

// The model does the work and returns the text to show. The button is then disabled, so this
// dialog offers the step only once.
void CamView::OnDeactivate()
{
    const std::string notice = m_model.Deactivate();
    wxMessageBox(wxString::FromUTF8(notice), _("Camera module"), wxOK, this);
    m_deactivate->Disable();
}
