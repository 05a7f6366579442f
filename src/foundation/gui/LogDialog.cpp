/*
 * Builds a dialog with a check list of log categories and a choice of levels, and translates
 * between these controls and a bit mask plus a level number. Two constant tables drive it: a row's
 * place in kCategories is its check list index, and a level is a place in kLevels. SetMask and
 * SetLevel fill the controls, GetMask and GetLevel read them back, and the controls are the only
 * place where the selection is kept.
 */
#include "foundation/gui/LogDialog.h"

#include "foundation/LogMessage.h"

#include <wx/button.h>
#include <wx/checklst.h>
#include <wx/choice.h>
#include <wx/intl.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace {

// One check list row: the untranslated label and the mask bit it stands for.
struct Category {
    const char* text;
    int bit;
};

// wxTRANSLATE only marks a label for extraction; the constructor looks it up, when the language is
// known. Fewer rows than NumCategories would still compile and leave null labels at the end.
const Category kCategories[LogDialog::NumCategories] = {
    {wxTRANSLATE("User actions"), LogUserActions},
    {wxTRANSLATE("Trace buffer"), LogTraceBuffer},
    {wxTRANSLATE("Trajectory planning"), LogTrajectory},
    {wxTRANSLATE("Position data"), LogPositionData},
    {wxTRANSLATE("In/Output"), LogInOutput},
    {wxTRANSLATE("3D graphics"), Log3DGraphics},
    {wxTRANSLATE("Network driver"), LogNetworkDriver},
    {wxTRANSLATE("Import filter"), LogImportFilter},
    {wxTRANSLATE("Offsets and Transformations"), LogOffsets},
    {wxTRANSLATE("MODBUS communication"), LogModbus},
};

// The index is the level number, and it runs against the number in brackets: level 1 is "(6)
// Errors", level 7 is "(0) All".
const char* const kLevels[LogDialog::NumLevels] = {
    wxTRANSLATE("none"),         wxTRANSLATE("(6) Errors"),        wxTRANSLATE("(5) Warnings"),
    wxTRANSLATE("(4) Messages"), wxTRANSLATE("(3) verbose iInfo"), wxTRANSLATE("(2) Trace"),
    wxTRANSLATE("(1) Debug"),    wxTRANSLATE("(0) All"),
};

} // namespace

LogDialog::LogDialog(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : wxDialog(parent, id, _("Logfile output filter"), pos, size, wxDEFAULT_DIALOG_STYLE, "id")
{
    // The controls belong to their parent windows and the sizers to the windows they are set on,
    // so nothing here needs a delete.
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "ID_PANEL1");
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(new wxStaticText(panel, wxID_ANY,
                                 _("Select the message categories that are to be output \nto the Logfile. Be careful, "
                                   "some options cause a lot of \nfilesystem traffic and might degrade performance."),
                                 wxDefaultPosition, wxDefaultSize, 0, "ID_STATICTEXT1"),
                wxSizerFlags().Center().Border(wxALL, 5));
    wxArrayString categories;
    for (const Category& c : kCategories)
        categories.Add(wxGetTranslation(c.text));
    m_categories = new wxCheckListBox(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize, categories, 0,
                                      wxDefaultValidator, "ID_CHECKLISTBOX1");
    m_categories->Check(0);
    column->Add(m_categories, wxSizerFlags(1).Expand().Border(wxALL, 5));
    column->Add(new wxStaticText(panel, wxID_ANY, _("All log messages with equal or higher priority are output."),
                                 wxDefaultPosition, wxDefaultSize, 0, "ID_STATICTEXT2"),
                wxSizerFlags().Center().Border(wxALL, 5));
    wxArrayString levels;
    for (const char* l : kLevels)
        levels.Add(wxGetTranslation(l));
    m_level =
        new wxChoice(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize, levels, 0, wxDefaultValidator, "ID_CHOICE1");
    // Unless SetLevel is called, the dialog opens at level 2, "(5) Warnings".
    m_level->SetSelection(2);
    column->Add(m_level, wxSizerFlags().Center().Border(wxALL, 5));
    panel->SetSizer(column);
    top->Add(panel, wxSizerFlags(1).Expand().Border(wxALL, 5));
    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), wxSizerFlags().Center().Border(wxALL, 5));
    // Comes last because the dialog's size is taken from its finished contents.
    SetSizerAndFit(top);
}

// An index outside the list gives 0, which adds no bit to a mask.
int LogDialog::CategoryBit(int item)
{
    return item >= 0 && item < NumCategories ? kCategories[item].bit : 0;
}

void LogDialog::SetMask(int mask)
{
    for (int k = 0; k < NumCategories; ++k)
        m_categories->Check(k, (mask & kCategories[k].bit) != 0);
}

int LogDialog::GetMask() const
{
    int mask = 0;
    for (int k = 0; k < NumCategories; ++k)
        if (m_categories->IsChecked(k))
            mask |= kCategories[k].bit;
    return mask;
}

// A level outside 0 to 7 leaves the selection as it is.
void LogDialog::SetLevel(int level)
{
    if (level >= 0 && level < NumLevels)
        m_level->SetSelection(level);
}

int LogDialog::GetLevel() const
{
    return m_level->GetSelection();
}
