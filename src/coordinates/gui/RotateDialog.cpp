/*
 * Lets the user step a workpiece rotation and the targets of the rotary axes, with a meter for
 * each group and a turned picture of the workpiece. The buttons change only m_steps, and
 * UpdatePreview or ShowAxisTarget then brings the display up to date from it. The chosen axis is
 * kept in the caller's variable through a reference, so the next use opens on the same axis. The
 * caller reads the angle and targets from the dialog after it closes.
 */
#include "coordinates/gui/RotateDialog.h"

#include "foundation/Folders.h"
#include "parameters/AxisMapping.h"
#include "widgets/gui/kwxAngularMeter.h"

#include <wx/bitmap.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/dcmemory.h>
#include <wx/filefn.h>
#include <wx/gbsizer.h>
#include <wx/graphics.h>
#include <wx/log.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// Button i of either group adds StepSizes[i] and carries StepLabels[i], so the two arrays must
// keep the same order.
constexpr double StepSizes[4] = {90, -90, 15, -15};
const char* const StepLabels[4] = {"+90", "-90", "+15", "-15"};
// UpdatePreview and DrawWorkpiece work with fixed coordinates for this size, such as the centre at
// 32, and must change along with it.
constexpr int PreviewSize = 64;

// Both meters show one full turn, 0 to 360, spread over the angles from 180 to -180.
kwxAngularMeter* MakeMeter(wxWindow* parent)
{
    auto* meter =
        new kwxAngularMeter(parent, wxID_ANY, wxDefaultPosition, parent->ConvertDialogToPixels(wxSize(60, 60)));
    meter->SetNumTick(3);
    meter->SetRange(0, 360);
    meter->SetAngle(180, -180);
    meter->SetSectorColour(0, *wxWHITE);
    return meter;
}

// A plate lettered ABC on black, which the preview's canvas leaves
// transparent; the red corner is the work origin, so a half turn shows too.
wxImage DrawWorkpiece()
{
    // 24 bits, so without an alpha channel: what is transparent is decided by colour alone.
    wxBitmap bitmap(PreviewSize, PreviewSize, 24);
    {
        // The inner block ends the drawing and frees the bitmap from the DC before it is converted
        // to an image.
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxBLACK_BRUSH);
        dc.Clear();
        if (std::unique_ptr<wxGraphicsContext> gc{wxGraphicsContext::Create(dc)}) {
            // Not pure black, which is the mask colour in UpdatePreview: outline and letters would
            // turn transparent.
            const wxColour ink(0x19, 0x19, 0x19);
            gc->SetPen(wxPen(ink, 2));
            gc->SetBrush(wxBrush(wxColour(0xd8, 0xd8, 0xd8)));
            gc->DrawRectangle(12, 20, 40, 24);
            gc->SetPen(*wxTRANSPARENT_PEN);
            gc->SetBrush(wxBrush(wxColour(0xd0, 0x20, 0x20)));
            // A triangle in the lower left corner of the plate, one pixel inside its edge so that
            // the outline stays visible.
            wxGraphicsPath corner = gc->CreatePath();
            corner.MoveToPoint(13, 43);
            corner.AddLineToPoint(13, 33);
            corner.AddLineToPoint(23, 43);
            corner.CloseSubpath();
            gc->FillPath(corner);
            gc->SetFont(wxFont(wxFontInfo(9).Bold()), ink);
            double w = 0, h = 0;
            gc->GetTextExtent("ABC", &w, &h);
            // The measured text is centred on (34, 30), slightly right of and above the plate's
            // centre at (32, 32), away from the red corner.
            gc->DrawText("ABC", 34 - w / 2, 30 - h / 2);
        }
    }
    return bitmap.ConvertToImage();
}

} // namespace

// `lastAxis` is held by reference and written while the dialog runs, so the caller's variable must
// outlive the dialog.
RotateDialog::RotateDialog(wxWindow* parent, const AxisMapping& mapping, double angle, const AxisVector& work,
                           int& lastAxis)
    : BaseDialog(parent, wxID_ANY, _("Rotation"), WindowId), m_lastAxis(lastAxis)
{
    m_steps.SetAngle(angle);
    auto* groups = new wxBoxSizer(wxHORIZONTAL);

    auto* workGroup = new wxStaticBoxSizer(wxVERTICAL, this, _("Rotate Workpiece (G68)"));
    wxWindow* workBox = workGroup->GetStaticBox();
    auto* workGrid = new wxGridBagSizer(0, 0);
    m_angleMeter = MakeMeter(workBox);
    workGrid->Add(m_angleMeter, wxGBPosition(0, 0), wxGBSpan(2, 1), wxALL, 5);
    // Without the picture file the program's own workpiece is turned.
    const wxString picture = wxString::FromUTF8(Utils::GetImagesFolder() + "ABC.png");
    if (wxFileExists(picture)) {
        // Keeps the toolkit from reporting a picture it cannot read; m_source then stays invalid
        // and the drawn workpiece takes its place.
        wxLogNull quiet;
        m_source.LoadFile(picture);
    }
    if (!m_source.IsOk())
        m_source = DrawWorkpiece();
    // A fully transparent picture gives the control its size until UpdatePreview at the end of the
    // constructor sets the real one.
    wxImage empty(PreviewSize, PreviewSize);
    empty.InitAlpha();
    std::fill(empty.GetAlpha(), empty.GetAlpha() + PreviewSize * PreviewSize, wxIMAGE_ALPHA_TRANSPARENT);
    m_preview = new wxStaticBitmap(workBox, wxID_ANY, wxBitmap(empty));
    workGrid->Add(m_preview, wxGBPosition(0, 1), wxDefaultSpan, wxALL, 5);
    m_axisPicture = new wxStaticBitmap(workBox, wxID_ANY, wxNullBitmap, wxDefaultPosition, wxSize(32, 32));
    workGrid->Add(m_axisPicture, wxGBPosition(1, 1), wxDefaultSpan, wxALL, 5);
    for (int i = 0; i < 4; ++i) {
        auto* button = new wxButton(workBox, wxWindow::NewControlId(), StepLabels[i]);
        button->Bind(wxEVT_BUTTON, [this, i](wxCommandEvent&) {
            m_steps.StepRotation(StepSizes[i]);
            UpdatePreview();
        });
        // Filled column by column: "+90" and "-90" stand one above the other in column 0, "+15"
        // and "-15" in column 1.
        workGrid->Add(button, wxGBPosition(2 + i % 2, i / 2), wxDefaultSpan, wxALL, 5);
        m_rotationButtons[static_cast<std::size_t>(i)] = button;
    }
    auto* reset = new wxButton(workBox, wxWindow::NewControlId(), _("Reset"));
    reset->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        m_steps.Reset();
        UpdatePreview();
    });
    workGrid->Add(reset, wxGBPosition(4, 0), wxDefaultSpan, wxALL, 5);
    m_rotationButtons[4] = reset;
    workGroup->Add(workGrid);
    groups->Add(workGroup, wxSizerFlags().Border(wxALL, 5));

    auto* axisGroup = new wxStaticBoxSizer(wxVERTICAL, this, _("Rotate Axis"));
    wxWindow* axisBox = axisGroup->GetStaticBox();
    auto* axisGrid = new wxGridBagSizer(0, 0);
    m_axisMeter = MakeMeter(axisBox);
    axisGrid->Add(m_axisMeter, wxGBPosition(0, 0), wxDefaultSpan, wxALL, 5);
    m_choice = new wxChoice(axisBox, wxID_ANY, wxDefaultPosition, axisBox->ConvertDialogToPixels(wxSize(40, -1)));
    m_choice->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { ReadRotaryAxis(); });
    axisGrid->Add(m_choice, wxGBPosition(0, 1), wxDefaultSpan, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    for (int i = 0; i < 4; ++i) {
        auto* button = new wxButton(axisBox, wxWindow::NewControlId(), StepLabels[i]);
        button->Bind(wxEVT_BUTTON, [this, i](wxCommandEvent&) {
            // m_lastAxis is read at the time of the click, so the step goes to the axis chosen by
            // then.
            m_steps.StepAxis(m_lastAxis, StepSizes[i]);
            ShowAxisTarget();
        });
        axisGrid->Add(button, wxGBPosition(1 + i % 2, i / 2), wxDefaultSpan, wxALL, 5);
        m_axisButtons[static_cast<std::size_t>(i)] = button;
    }
    axisGroup->Add(axisGrid);
    groups->Add(axisGroup, wxSizerFlags().Border(wxALL, 5));

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(groups);
    auto* bar = new wxStdDialogButtonSizer;
    bar->AddButton(new wxButton(this, wxID_OK, _("Execute")));
    bar->AddButton(new wxButton(this, wxID_CANCEL));
    bar->Realize();
    top->Add(bar, wxSizerFlags().Expand().Border(wxALL, 5));
    SetSizerAndFit(top);

    const char* const letters[RotationSteps::NumRotary] = {"A", "B", "C"};
    for (int i = 0; i < RotationSteps::NumRotary; ++i) {
        // Axis names 4 to 6 are A to C. A letter without an axis is left out, so positions in the
        // choice can differ from the axis index: with A and C only, C is index 2 but entry 1.
        if (!mapping.IsNameUsed(4 + i))
            continue;
        m_choice->Append(letters[i]);
        if (i == m_lastAxis)
            m_choice->SetSelection(static_cast<int>(m_choice->GetCount()) - 1);
        // Each target starts from the current work position.
        m_steps.SetAxisTarget(i, work[mapping.GetChannelOfName(4 + i)]);
    }
    if (m_choice->GetCount() > 0) {
        // The axis used last time may not exist in this mapping; the first one offered is taken
        // instead.
        if (m_choice->GetSelection() == wxNOT_FOUND)
            m_choice->SetSelection(0);
        // Setting the selection from code sends no event, so m_lastAxis and the meter are brought
        // into line here.
        ReadRotaryAxis();
    } else {
        for (wxButton* button : m_axisButtons)
            button->Disable();
        m_choice->Disable();
        // Without rotary axes the caller's variable is put back to a valid index.
        m_lastAxis = 0;
    }
    UpdatePreview();
}

void RotateDialog::SetAxisPicture(const wxBitmap& picture)
{
    m_axisPicture->SetBitmap(picture);
}

// Goes by the letter and not by the entry's position, which shifts when a rotary axis is missing.
// Anything but B or C counts as A.
void RotateDialog::ReadRotaryAxis()
{
    const wxString letter = m_choice->GetStringSelection();
    m_lastAxis = letter == "B" ? 1 : letter == "C" ? 2 : 0;
    ShowAxisTarget();
}

// The meter takes whole degrees: a target of 44.6 is shown as 45, while m_steps keeps the exact
// value.
void RotateDialog::ShowAxisTarget()
{
    m_axisMeter->SetValue(static_cast<int>(std::lround(m_steps.GetAxisTarget(m_lastAxis))));
}

void RotateDialog::UpdatePreview()
{
    // The meter drops the fraction of a degree; the picture below is turned by the full angle.
    m_angleMeter->SetValue(static_cast<int>(m_steps.GetAngle()));
    if (!m_source.IsOk())
        return; // without the picture the preview stays empty
    // Rotate takes radians and returns an image large enough for the turned corners, so its size
    // changes with the angle.
    const wxImage turned = m_source.Rotate(m_steps.GetAngle() * M_PI / 180, wxPoint(32, 32), true);
    wxImage canvas(PreviewSize, PreviewSize);
    // A new image is black, so whatever the turned picture leaves uncovered has the mask colour
    // and stays transparent.
    canvas.SetMaskColour(0, 0, 0);
    // Centred again and cut to the canvas: a result 90 pixels wide is pasted at 32 - 45 = -13.
    canvas.Paste(turned, 32 - turned.GetWidth() / 2, 32 - turned.GetHeight() / 2);
    m_preview->SetBitmap(wxBitmap(canvas));
}
