/*
 * Builds the hot-wire dialog in code and reacts to its file choices. The constructor lays out a
 * notebook with the file, side and workpiece pages beside a drawing panel, then binds three
 * handlers. The open handlers of both sides share one file chooser: each reads its radio box, asks
 * ChooseFile for a path, shows the path as a label and passes type and side name to Load, which
 * picks the loader. Both loaders return 0 without reading the file. The west radio box has an
 * extra first entry, so its indexes are one higher than those Load expects.
 */
#include "import/gui/HotwireDialog.h"

#include "import/gui/BasicDrawPanel.h"
#include "postprocessor/PostProcessor.h"
#include "widgets/gui/myTextCtrl.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/filedlg.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/radiobox.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <array>

namespace {

// A label and a text field in a two-column grid.
wxTextCtrl* AddField(wxWindow* parent, wxFlexGridSizer* grid, const wxString& label, int number, bool plain,
                     const wxString& tooltip = wxEmptyString)
{
    // The label's window name is numbered two above its field's, because ID_STATICTEXT1 and
    // ID_STATICTEXT2 are the file names on the first page. Field 1 has the label ID_STATICTEXT3,
    // field 11 the label ID_STATICTEXT13.
    auto* text = new wxStaticText(parent, wxID_ANY, label, wxDefaultPosition, wxDefaultSize, 0,
                                  wxString::Format("ID_STATICTEXT%d", number + 2));
    const wxString name = wxString::Format("ID_TEXTCTRL%d", number);
    wxTextCtrl* field = plain ? new myTextCtrl(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0,
                                               wxDefaultValidator, name)
                              : new myTextCtrl(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0,
                                               wxDefaultValidator, name);
    if (!tooltip.empty())
        field->SetToolTip(tooltip);
    grid->Add(text, wxSizerFlags().CentreVertical().Border(wxALL, 5));
    grid->Add(field, wxSizerFlags(1).Expand().Border(wxALL, 5));
    return field;
}

// One side's scale, offsets, rotation and hide switch.
wxSizer* SideSettings(wxWindow* page, const wxString& title, int first, const wxString& hide, int checkBox)
{
    auto* box = new wxStaticBoxSizer(wxVERTICAL, page, title);
    auto* grid = new wxFlexGridSizer(2);
    grid->AddGrowableCol(1);
    // The four fields take consecutive numbers from first: 1 to 4 for the east side, 5 to 8 for
    // the west side. The workpiece page goes on at 9, so another field here would need the later
    // numbers moved.
    AddField(box->GetStaticBox(), grid, _("Scale:"), first, false);
    AddField(box->GetStaticBox(), grid, _("Offset Z:"), first + 1, false);
    AddField(box->GetStaticBox(), grid, _("Offset X:"), first + 2, false);
    AddField(box->GetStaticBox(), grid, _("Rotation:"), first + 3, false);
    // Fills the label column of the last row, so that the check box lands under the fields.
    grid->AddSpacer(0);
    auto* check = new wxCheckBox(box->GetStaticBox(), wxID_ANY, hide, wxDefaultPosition, wxDefaultSize, 0,
                                 wxDefaultValidator, wxString::Format("ID_CHECKBOX%d", checkBox));
    check->SetValue(false);
    grid->Add(check, wxSizerFlags().Border(wxALL, 5));
    box->Add(grid, wxSizerFlags(1).Expand());
    return box;
}

} // namespace

// The position and size passed in are ignored: the window is sized from its contents at the end.
// The post processor is made in the initialiser list because the drawing panel needs it further
// down.
HotwireDialog::HotwireDialog(wxWindow* parent, wxWindowID id, const wxPoint&, const wxSize&)
    : m_postProcessor(std::make_unique<PostProcessor>())
{
    // There is no drawing panel yet, so this sets the view's values without a redraw.
    ResetView();
    // The base class was default constructed, so the window itself comes into being here; the
    // child windows below need it as their parent.
    Create(parent, id, _("Hotwire cutting cam"), wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE, "id");

    auto* notebook = new wxNotebook(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, "ID_NOTEBOOK1");

    // Files
    auto* files = new wxPanel(notebook, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "ID_PANEL2");
    auto* filesSizer = new wxBoxSizer(wxVERTICAL);
    // Builds one side's box and hands the new controls back through the three reference
    // parameters, which are the dialog's members. The event bindings at the end rely on both calls
    // having been made.
    const auto side = [&](const wxString& title, const wxArrayString& types, const char* typeName,
                          const char* buttonName, const char* fileName, wxRadioBox*& type, wxButton*& open,
                          wxStaticText*& file) {
        auto* box = new wxStaticBoxSizer(wxHORIZONTAL, files, title);
        type = new wxRadioBox(box->GetStaticBox(), wxID_ANY, _("File type"), wxDefaultPosition, wxDefaultSize, types, 1,
                              wxRA_SPECIFY_COLS, wxDefaultValidator, typeName);
        box->Add(type, wxSizerFlags().Border(wxALL, 5));
        auto* column = new wxBoxSizer(wxVERTICAL);
        open = new wxButton(box->GetStaticBox(), wxID_ANY, _("Open file"), wxDefaultPosition, wxDefaultSize, 0,
                            wxDefaultValidator, buttonName);
        column->Add(open, wxSizerFlags().Border(wxALL, 5));
        file = new wxStaticText(box->GetStaticBox(), wxID_ANY, _("filename"), wxDefaultPosition, wxDefaultSize, 0,
                                fileName);
        file->Disable();
        column->Add(file, wxSizerFlags(1).Expand().Border(wxALL, 5));
        box->Add(column, wxSizerFlags(1).Expand());
        filesSizer->Add(box, wxSizerFlags().Expand().Border(wxALL, 5));
    };
    // The order of the entries is the type code: 0 is dxf and 1 is dat, as Load expects. The
    // temporary array lives until the call ends, and wxArrayString copies its strings.
    side(_("East side"), wxArrayString{2, std::array<wxString, 2>{"dxf", "dat"}.data()}, "ID_RADIOBOX1", "ID_BUTTON1",
         "ID_STATICTEXT1", m_eastType, m_eastOpen, m_eastFile);
    // "none" comes first here, which moves dxf to 1 and dat to 2; OnWestOpenFile subtracts 1
    // again.
    side(_("West side"), wxArrayString{3, std::array<wxString, 3>{_("none"), "dxf", "dat"}.data()}, "ID_RADIOBOX2",
         "ID_BUTTON2", "ID_STATICTEXT2", m_westType, m_westOpen, m_westFile);
    m_westType->SetToolTip(_("If \"none\" is selected, the same file as for East side was used for West side."));
    // Matches the radio box, which starts on its first entry, "none". OnWestFileType enables the
    // button once a type is chosen.
    m_westOpen->Disable();
    files->SetSizer(filesSizer);

    // Setting sides
    auto* sides = new wxPanel(notebook, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "ID_PANEL3");
    auto* sidesSizer = new wxBoxSizer(wxVERTICAL);
    sidesSizer->Add(SideSettings(sides, _("East side"), 1, _("Hide east side"), 1),
                    wxSizerFlags().Expand().Border(wxALL, 5));
    sidesSizer->Add(SideSettings(sides, _("West side"), 5, _("Hide west side"), 2),
                    wxSizerFlags().Expand().Border(wxALL, 5));
    sides->SetSizer(sidesSizer);

    // Workpiece
    auto* workpiece = new wxPanel(notebook, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "ID_PANEL4");
    auto* workGrid = new wxFlexGridSizer(2);
    workGrid->AddGrowableCol(1);
    AddField(workpiece, workGrid, _("Offset from East side:"), 9, true);
    AddField(workpiece, workGrid, _("Offset from North side:"), 10, true,
             _("The offset from the origin of the machine, the north side."));
    AddField(workpiece, workGrid, _("Workpiece length:"), 11, true,
             _("Length between east side and west side. The length of the finished workpiece."));
    workpiece->SetSizer(workGrid);

    notebook->AddPage(files, _("Files"), false);
    notebook->AddPage(sides, _("Setting sides"), false);
    notebook->AddPage(workpiece, _("Workpiece"), false);

    auto* buttons = new wxStdDialogButtonSizer();
    buttons->AddButton(new wxButton(this, wxID_OK));
    buttons->AddButton(new wxButton(this, wxID_CANCEL));
    buttons->Realize();
    // Made once and used again for both sides; ChooseFile sets the wildcard before each showing.
    m_fileDialog =
        new wxFileDialog(this, _("Select file"), wxEmptyString, wxEmptyString, wxFileSelectorDefaultWildcardStr,
                         wxFD_OPEN, wxDefaultPosition, wxDefaultSize, "wxFileDialog");

    m_drawPanel = new BasicDrawPanel(this, m_view, *m_postProcessor);
    auto* grid = new wxFlexGridSizer(3);
    grid->AddGrowableCol(1);
    grid->AddGrowableRow(0);
    grid->Add(notebook, wxSizerFlags().Expand().Border(wxALL, 5));
    grid->Add(m_drawPanel, wxSizerFlags(1).Expand());
    // The two fixed spacers give the drawing its least size: this one keeps the first row 400
    // high, and the one of 600 x 10 below the drawing keeps the middle column 600 wide. The cells
    // are filled row by row, so the order of these Add calls matters.
    grid->Add(10, 400);
    grid->Add(buttons, wxSizerFlags().Right().Border(wxALL, 5));
    grid->Add(600, 10);
    grid->AddSpacer(0);
    SetSizer(grid);
    // 800 x 500, or more where the notebook's font needs it: the drawing
    // cell keeps its 600 x 400.
    wxSize client(800, 500);
    // Takes the larger value in each direction: a least size of 850 x 450 gives 850 x 500.
    client.IncTo(grid->GetMinSize());
    SetClientSize(client);
    Layout();
    Move(wxDefaultPosition);

    m_eastOpen->Bind(wxEVT_BUTTON, &HotwireDialog::OnEastOpenFile, this);
    m_westType->Bind(wxEVT_RADIOBOX, &HotwireDialog::OnWestFileType, this);
    m_westOpen->Bind(wxEVT_BUTTON, &HotwireDialog::OnWestOpenFile, this);
}

// Deleting a child window also takes it off its parent's list, so the base class does not delete
// the chooser a second time.
HotwireDialog::~HotwireDialog()
{
    // At once, not at the next idle time: a hidden chooser still reading a
    // folder that has gone by then puts up the toolkit's own error box.
    delete m_fileDialog;
}

int HotwireDialog::LoadDxfProfile(const std::string&)
{
    return 0;
}

int HotwireDialog::LoadDatProfile(const std::string&)
{
    return 0;
}

void HotwireDialog::ResetView()
{
    // The view is reset in any case; the panel is tested because the constructor calls this before
    // creating it.
    if (m_view.Reset() && m_drawPanel != nullptr)
        m_drawPanel->Redraw();
}

std::string HotwireDialog::ChooseFile(const wxString& wildcard)
{
    m_fileDialog->SetWildcard(wildcard);
    if (m_fileDialog->ShowModal() != wxID_OK)
        return {};
    // Paths leave here as UTF-8, and the handlers turn them back with FromUTF8, so names with
    // other than ASCII letters keep their spelling.
    return m_fileDialog->GetPath().utf8_string();
}

void HotwireDialog::Load(int type, const std::string& side)
{
    // Any type but 0 goes to the dat loader, so a caller has to bring its index to this numbering
    // first.
    if (type == 0)
        LoadDxfProfile(side);
    else
        LoadDatProfile(side);
}

void HotwireDialog::OnEastOpenFile(wxCommandEvent&)
{
    // Cleared before the chooser opens, so a cancelled choice leaves the label empty and not on
    // the earlier file.
    m_eastFile->SetLabel(wxEmptyString);
    const int type = m_eastType->GetSelection();
    const std::string path = ChooseFile(type == 0 ? "*.dxf" : "*.dat");
    if (path.empty())
        return;
    m_eastFile->SetLabel(wxString::FromUTF8(path));
    Load(type, "East");
}

void HotwireDialog::OnWestOpenFile(wxCommandEvent&)
{
    // Comes before the checks below, so it takes place even when the type is "none" or the chooser
    // is cancelled.
    m_postProcessor->PPClear();
    m_westFile->SetLabel(wxEmptyString);
    const int type = m_westType->GetSelection();
    // Covers "none" at 0 as well as the -1 of a radio box without a selection.
    if (type <= 0)
        return;
    const std::string path = ChooseFile(type == 1 ? "*.dxf" : "*.dat");
    if (path.empty())
        return;
    m_westFile->SetLabel(wxString::FromUTF8(path));
    // Drops the "none" entry from the count: dat is 2 in this box and becomes 1, which Load sends
    // to LoadDatProfile.
    Load(type - 1, "West");
}

void HotwireDialog::OnWestFileType(wxCommandEvent&)
{
    // Index 0 is "none", which needs no file. The label is emptied on each change, as a file
    // picked for one type does not fit the other.
    m_westOpen->Enable(m_westType->GetSelection() > 0);
    m_westFile->SetLabel(wxEmptyString);
}
