/*
 * Asks how the feed and spindle speed of a ConstruCam program are to be treated. Ask is the way
 * in: it builds the dialog from the caller's options, shows it and copies the choices back on OK.
 * The constructor puts the options into two groups of radio buttons, each with a number field, and
 * GetOptions reads them back into the same structure.
 */
#include "import/gui/ImportConstruCam.h"

#include "foundation/NumberText.h"
#include "import/gui/ImportControls.h"
#include "import/gui/NumberField.h"
#include "widgets/gui/myTextCtrl.h"

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

namespace {
// Shared by all the cells. The methods of wxSizerFlags change the object they are called on, so a
// variant starts from a copy, as in wxSizerFlags(Cell).Expand().
const wxSizerFlags Cell = wxSizerFlags().Border(wxALL, 5);
}

ImportConstruCam::ImportConstruCam(wxWindow* parent, const ConstruCamOptions& initial)
    : BaseDialog(parent, wxID_ANY, _("ConstruCam Import Filter")), m_initial(initial)
{
    auto* panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "ID_PANEL1");
    auto* top = new wxBoxSizer(wxVERTICAL);
    // wxRB_GROUP on the first button opens a new group, which the following buttons join. Without
    // it on "Leave S unchanged", the speed buttons would join the feed group and a choice in one
    // would clear the other.
    const auto radio = [](wxWindow* p, wxSizer* s, const wxString& text, const char* name, bool first) {
        auto* r = new wxRadioButton(p, wxID_ANY, text, wxDefaultPosition, wxDefaultSize, first ? wxRB_GROUP : 0,
                                    wxDefaultValidator, name);
        s->Add(r, Cell);
        return r;
    };
    const auto valueRow = [](wxWindow* p, wxSizer* s, const char* name, double value, const wxString& unit,
                             const char* unitName) {
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        auto* f = ImportControls::Field(p, name, wxString::FromUTF8(Utils::FormatNumber(value, 9, true)));
        row->Add(f, Cell);
        row->Add(new wxStaticText(p, wxID_ANY, unit, wxDefaultPosition, wxDefaultSize, 0, unitName),
                 wxSizerFlags(Cell).CenterVertical());
        s->Add(row);
        return f;
    };

    auto* feed = new wxStaticBoxSizer(wxVERTICAL, panel, _("Feedrate"));
    wxWindow* fb = feed->GetStaticBox();
    m_leaveF = radio(fb, feed, _("Leave F unchanged"), "ID_RADIOBUTTON1", true);
    m_mmPerSecond = radio(fb, feed, _("Replace F in mm/s by mm/min"), "ID_RADIOBUTTON2", false);
    m_constantF = radio(fb, feed, _("Ignore F, set constant feed"), "ID_RADIOBUTTON3", false);
    m_feed = valueRow(fb, feed, "ID_TEXTCTRL1", initial.feed, _("mm/min"), "ID_STATICTEXT1");
    top->Add(feed, wxSizerFlags(Cell).Expand());

    auto* speed = new wxStaticBoxSizer(wxVERTICAL, panel, _("Spindle Speed"));
    wxWindow* sb = speed->GetStaticBox();
    m_leaveS = radio(sb, speed, _("Leave S unchanged"), "ID_RADIOBUTTON5", true);
    m_constantS = radio(sb, speed, _("Ignore S, set constant speed"), "ID_RADIOBUTTON4", false);
    m_speed = valueRow(sb, speed, "ID_TEXTCTRL2", initial.speed, _("1/min"), "ID_STATICTEXT2");
    top->Add(speed, wxSizerFlags(Cell).Expand());
    ImportControls::LimitFeed(m_feed);
    ImportControls::LimitSpeed(m_speed);

    using Feed = ConstruCamOptions::Feed;
    // Each button compares with its own mode, so a single one of the three is set: Constant gives
    // false, false, true.
    m_leaveF->SetValue(initial.feedMode == Feed::Leave);
    m_mmPerSecond->SetValue(initial.feedMode == Feed::MmPerSecond);
    m_constantF->SetValue(initial.feedMode == Feed::Constant);
    m_leaveS->SetValue(!initial.constSpeed);
    m_constantS->SetValue(initial.constSpeed);

    auto* buttons = new wxStdDialogButtonSizer();
    buttons->AddButton(new wxButton(panel, wxID_OK));
    buttons->AddButton(new wxButton(panel, wxID_CANCEL));
    buttons->Realize();
    top->Add(buttons, wxSizerFlags(Cell).Expand());
    panel->SetSizer(top);
    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(panel, wxSizerFlags(1).Expand());
    SetSizerAndFit(outer);
    Centre(wxBOTH);
}

ConstruCamOptions ImportConstruCam::GetOptions() const
{
    // Starts from the options the dialog was opened with, so whatever is not overwritten below
    // keeps its value.
    ConstruCamOptions o = m_initial;
    using Feed = ConstruCamOptions::Feed;
    // Constant is asked first, then mm/s; with neither button set the result is Leave.
    o.feedMode = m_constantF->GetValue() ? Feed::Constant : m_mmPerSecond->GetValue() ? Feed::MmPerSecond : Feed::Leave;
    // Taken in every mode, not just for a constant feed, so a typed number is kept even while F
    // stays unchanged. The speed below is treated alike.
    NumberField::Take(m_feed, &o.feed);
    o.constSpeed = m_constantS->GetValue();
    NumberField::Take(m_speed, &o.speed);
    return o;
}

// The parent comes as void* and has to be a wxWindow pointer or null. On cancel the caller's
// options stay as they were.
bool ImportConstruCam::Ask(void* parent, ConstruCamOptions& options)
{
    ImportConstruCam dialog(static_cast<wxWindow*>(parent), options);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    options = dialog.GetOptions();
    return true;
}
