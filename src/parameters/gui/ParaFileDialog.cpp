/*
 * Runs one dialog for both directions: the operator ticks sections and names an archive, and the
 * dialog comes back until the archive's export or import succeeds or the operator cancels. The
 * ticks live in m_model; a click is taken from the boxes into it and then shown back, so the
 * controls follow the model. UpdateFileState checks the path in m_file, decides whether OK is
 * enabled and, for an import, sets the ticks from the archive. EnterMode must run before that
 * check, which depends on the mode.
 */
#include "parameters/gui/ParaFileDialog.h"

#include "foundation/Folders.h"
#include "foundation/LogMessage.h"
#include "parameters/GeneralSettings.h"
#include "parameters/GuiParameters.h"
#include "parameters/ParameterArchive.h"
#include "parameters/ParameterSections.h"
#include "widgets/DesktopShortcut.h"
#include "widgets/gui/ReplaceQuestion.h"
#include "widgets/gui/SaveFailure.h"
#include "widgets/gui/myTextCtrl.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include <ctime>
#include <filesystem>
#include <vector>

namespace PS = ParameterSections;

namespace {

std::string Utf8(const wxString& text)
{
    return text.utf8_string();
}

} // namespace

// Builds the controls of both modes once; EnterMode later shows, hides and relabels them, so the
// same dialog object can be run again in either mode.
ParaFileDialog::ParaFileDialog(wxWindow* parent, ParameterArchive& archive, GuiParameters& gui)
    : BaseDialog(parent, wxID_ANY, _("Import Parameters"), NoWindowId, wxDefaultPosition, wxDefaultSize,
                 wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_archive(archive), m_gui(gui)
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
    auto* group = new wxStaticBoxSizer(wxVERTICAL, panel, _("Include parameter types"));
    for (int box = 0; box < SectionBoxes::NumBoxes; ++box) {
        auto* check = new wxCheckBox(group->GetStaticBox(), wxID_ANY, wxGetTranslation(SectionBoxes::BoxLabel(box)));
        const bool last = box == SectionBoxes::NumBoxes - 1;
        group->Add(check, wxSizerFlags(last ? 0 : 1).Border(wxALL, 5));
        // The click goes through the model and back, because the model also decides which boxes
        // are enabled: one tick may change the state of other boxes.
        check->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
            TakeBoxes();
            ShowBoxes();
        });
        m_boxes[static_cast<std::size_t>(box)] = check;
    }
    // The third state is needed for a partial selection. A click may step the box through all
    // three states, but OnSelectAll then overwrites whatever the click left there.
    m_selectAll = new wxCheckBox(group->GetStaticBox(), wxID_ANY, _("select all"), wxDefaultPosition, wxDefaultSize,
                                 wxCHK_3STATE | wxCHK_ALLOW_3RD_STATE_FOR_USER);
    group->Add(m_selectAll, wxSizerFlags().Center().Border(wxALL, 5));
    m_selectAll->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnSelectAll(); });
    panel->SetSizer(group);
    top->Add(panel, wxSizerFlags(1).Expand().Border(wxALL, 5));

    auto* fileRow = new wxBoxSizer(wxHORIZONTAL);
    fileRow->Add(new wxStaticText(this, wxID_ANY, _("File")), wxSizerFlags().Center().Border(wxALL, 5));
    // The stored path is set before the handlers below are bound; it is checked when ShowExport or
    // ShowImport calls UpdateFileState.
    m_file = new myTextCtrl(this, wxID_ANY, wxString::FromUTF8(gui.exportParaPath), wxDefaultPosition, wxDefaultSize,
                            wxTE_RIGHT | wxTE_PROCESS_ENTER);
    m_file->SetMinSize(wxSize(ConvertDialogToPixels(wxSize(133, -1)).x, -1));
    // A typed path counts as soon as it is there, not only after Enter.
    m_file->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { UpdateFileState(); });
    m_file->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { UpdateFileState(); });
    fileRow->Add(m_file, wxSizerFlags(1).Center().Border(wxALL, 5));
    auto* browse = new wxButton(this, wxID_ANY, "...", wxDefaultPosition, wxSize(40, -1));
    browse->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Browse(false, std::string()); });
    fileRow->Add(browse, wxSizerFlags().Center().Border(wxALL, 5));
    top->Add(fileRow, wxSizerFlags().Expand());

    auto* folderRow = new wxBoxSizer(wxHORIZONTAL);
    m_restore = new wxButton(this, wxID_ANY, _("Restore"));
    m_restore->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        LogMessage(LogUserActions | LogMessageLevel, "importPath=%s", Utils::GetBackupFolder().c_str());
        Browse(true, Utils::GetBackupFolder());
    });
    m_restore->Hide();
    m_folderButton = new wxButton(this, wxID_ANY, _("Defaults..."));
    m_folderButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        // The folder is chosen at the click, not here at construction, since the same button
        // serves both modes: backups for an export, defaults for an import.
        const std::string folder = m_exportMode ? Utils::GetBackupFolder() : Utils::GetDefaultsFolder();
        LogMessage(LogUserActions | LogMessageLevel, m_exportMode ? "exportPath=%s" : "importPath=%s", folder.c_str());
        Browse(true, folder);
    });
    folderRow->Add(m_restore, wxSizerFlags().Border(wxALL, 5));
    folderRow->Add(m_folderButton, wxSizerFlags().Border(wxALL, 5));
    top->Add(folderRow, wxSizerFlags().Right());

    m_iconGroup = new wxStaticBoxSizer(wxHORIZONTAL, this, _("Create a desktop icon for this configuration"));
    m_iconName = new myTextCtrl(m_iconGroup->GetStaticBox(), wxID_ANY, "myConfig");
    m_iconGroup->Add(m_iconName, wxSizerFlags(1).Center().Border(wxALL, 5));
    m_createIcon = new wxButton(m_iconGroup->GetStaticBox(), wxID_ANY, _("Create icon"));
    m_createIcon->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { CreateIcon(); });
    m_iconGroup->Add(m_createIcon, wxSizerFlags().Center().Border(wxALL, 5));
    top->Add(m_iconGroup, wxSizerFlags().Expand().Border(wxALL, 5));
    // Hidden through the sizer, which takes the frame and all its contents together; EnterMode
    // shows it again the same way for an export.
    top->Show(m_iconGroup, false);

    auto* bar = new wxStdDialogButtonSizer;
    bar->AddButton(new wxButton(this, wxID_OK));
    bar->AddButton(new wxButton(this, wxID_CANCEL));
    bar->Realize();
    top->Add(bar, wxSizerFlags().Expand().Border(wxALL, 5));
    SetSizerAndFit(top);
    ShowBoxes();
    // Icons start out refused, so an owner that never calls AllowIcons leaves the button disabled.
    AllowIcons(false);
}

// Switches the visible controls and texts to one mode. The mode flag is also read later by
// UpdateFileState, Browse and the folder button.
void ParaFileDialog::EnterMode(bool exportMode)
{
    m_exportMode = exportMode;
    m_restore->Show(!exportMode);
    GetSizer()->Show(m_iconGroup, exportMode);
    SetTitle(exportMode ? _("Export Parameters") : _("Import Parameters"));
    m_folderButton->SetLabel(exportMode ? _("Backup...") : _("Defaults..."));
    FindWindow(wxID_OK)->SetLabel(exportMode ? _("Save") : _("Open"));
    // Comes last, because the shown groups and the new label lengths change the size the dialog
    // needs.
    GetSizer()->Fit(this);
}

bool ParaFileDialog::ShowExport(int flags)
{
    EnterMode(true);
    // Removes the module address bits from the proposed ticks and leaves the other requested
    // sections as they are.
    if (TheGeneralSettings()->IsDemoMode())
        flags &= ~PS::ModuleAddresses;
    SetSectionBoxes(flags);
    // Its own name in the backup folder: the path kept from an import names
    // the operator's archive, which Save would otherwise replace.
    m_file->ChangeValue(wxString::FromUTF8(ProposedExportPath()));
    // Forgets a file picked in an earlier run: its replacement was confirmed for that run only, so
    // the same path must be asked about again.
    m_chosenPath.clear();
    // ChangeValue sends no text event, so the bound handler does not run and the new path has to
    // be checked here.
    UpdateFileState();
    return RunUntilDone([this](const std::string& path) {
        // The chooser asked about a file picked there; any other is asked
        // here, once the place is one an export may go to at all.
        if (path != m_chosenPath && m_archive.RefusedTarget(path).empty() &&
            !MayReplaceFile(this, path, _("Export settings")))
            return false;
        // Read at each attempt, because the operator may have changed the ticks since the dialog
        // was opened or since the last failure.
        const int selected = GetSelectedSections();
        if (!m_archive.Export(path, selected)) {
            wxMessageBox(wxString::Format(_("The settings could not be exported.\n%s"),
                                          wxString::FromUTF8(m_archive.GetLastError())),
                         _("Export Parameters"), wxOK | wxICON_ERROR, this);
            return false;
        }
        // Only an export with exactly the full mask counts as a full backup; with a single section
        // left out the flag keeps its former value.
        if (selected == PS::All)
            m_gui.fullBackupDone = true;
        return true;
    });
}

// Keeps the path already in the field. Checking it also reads the archive, so the ticks match its
// sections before the dialog appears.
bool ParaFileDialog::ShowImport()
{
    EnterMode(false);
    UpdateFileState();
    return RunUntilDone([this](const std::string& path) {
        if (m_archive.Import(path, GetSelectedSections()))
            return true;
        // Import can fail without an error text; then no message is added here and the dialog
        // simply comes back.
        if (!m_archive.GetLastError().empty())
            wxMessageBox(wxString::Format(_("The settings archive could not be read; nothing of it was imported.\n%s"),
                                          wxString::FromUTF8(m_archive.GetLastError())),
                         _("Import settings"), wxOK | wxICON_ERROR, this);
        return false;
    });
}

// Returns false only when the dialog is closed by something other than OK. The action reports its
// own failures, since nothing is shown here before the next round.
bool ParaFileDialog::RunUntilDone(const std::function<bool(const std::string& path)>& action)
{
    // A failed run shows the dialog again with the same selection and file.
    for (;;) {
        if (ShowModal() != wxID_OK)
            return false;
        const std::string path = Utf8(m_file->GetValue());
        // Stored before the action runs, so the path is remembered even if the attempt fails and
        // the operator then cancels.
        m_gui.exportParaPath = path;
        if (action(path))
            return true;
    }
}

int ParaFileDialog::GetSelectedSections() const
{
    return m_model.GetSelectedSections();
}

// Replaces all ticks at once from a section mask; the controls are refreshed because the model
// does not know them.
void ParaFileDialog::SetSectionBoxes(int mask)
{
    m_model.SetSectionBoxes(mask);
    ShowBoxes();
}

// Copies the model into the controls. Setting a check box from code sends no click event, so this
// cannot run back into TakeBoxes.
void ParaFileDialog::ShowBoxes()
{
    for (int box = 0; box < SectionBoxes::NumBoxes; ++box) {
        m_boxes[static_cast<std::size_t>(box)]->SetValue(m_model.IsTicked(box));
        m_boxes[static_cast<std::size_t>(box)]->Enable(m_model.IsEnabled(box));
    }
    // The select-all box is derived from the model each time, so it also follows clicks on single
    // boxes and the ticks an archive brings.
    switch (m_model.GetAllState()) {
    case SectionBoxes::AllState::Unchecked:
        m_selectAll->Set3StateValue(wxCHK_UNCHECKED);
        break;
    case SectionBoxes::AllState::Checked:
        m_selectAll->Set3StateValue(wxCHK_CHECKED);
        break;
    case SectionBoxes::AllState::Undetermined:
        m_selectAll->Set3StateValue(wxCHK_UNDETERMINED);
        break;
    }
}

// Reads all boxes, not just the clicked one, so the handlers need not know which box sent the
// event. ShowBoxes must follow to show what the model made of it.
void ParaFileDialog::TakeBoxes()
{
    for (int box = 0; box < SectionBoxes::NumBoxes; ++box)
        m_model.SetTicked(box, m_boxes[static_cast<std::size_t>(box)]->GetValue());
}

// The new state of the clicked box is not looked at: the model alone decides whether this click
// ticks or clears.
void ParaFileDialog::OnSelectAll()
{
    m_model.ToggleAll();
    ShowBoxes();
    // The box shows what was done, not the count.
    m_selectAll->Set3StateValue(m_model.CountChecked() > 0 ? wxCHK_CHECKED : wxCHK_UNCHECKED);
}

// Enables OK only for an absolute path in an existing folder; an import also needs an archive with
// at least one known section. Must be called after each ChangeValue.
void ParaFileDialog::UpdateFileState()
{
    const std::string path = Utf8(m_file->GetValue());
    bool ok = !path.empty();
    if (ok) {
        // A path without its folder would be taken from wherever the
        // program was started.
        std::error_code ec;
        const std::filesystem::path file(path);
        // "settings.ini" is refused, "/data/settings.ini" passes if /data is a folder. The file
        // itself need not exist yet, as an export creates it. With the error code, a folder that
        // cannot be examined gives false instead of an exception.
        ok = file.is_absolute() && std::filesystem::is_directory(file.parent_path(), ec);
    }
    if (ok && !m_exportMode) {
        std::string tooLarge;
        const int mask = SectionBoxes::SectionsInFile(path, &tooLarge);
        // Done even for a mask of 0, so ticks from a previously named archive do not stay behind.
        // The operator's own ticks are replaced as well whenever the path is checked.
        SetSectionBoxes(mask);
        ok = mask != 0;
        if (!tooLarge.empty())
            wxMessageBox(wxString::Format(_("The settings archive %s is not read: %s."), wxString::FromUTF8(path),
                                          wxString::FromUTF8(tooLarge)),
                         _("Import settings"), wxOK | wxICON_ERROR, this);
    }
    // Reached on every path through the method, so a button disabled by an earlier bad path is
    // enabled again by a good one.
    FindWindow(wxID_OK)->Enable(ok);
}

// Lets the operator pick a file in the system's chooser. For an export the chooser itself asks
// before an existing file is taken, which is why the picked path is remembered.
void ParaFileDialog::Browse(bool fromFolderButton, const std::string& folder)
{
    wxFileDialog chooser(this, m_exportMode ? _("Enter filename for export") : _("Select file to import"),
                         wxString::FromUTF8(folder), wxEmptyString, "*.ini",
                         m_exportMode ? wxFD_SAVE | wxFD_OVERWRITE_PROMPT : wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    // The "..." button starts at the file now in the field; the folder buttons start in their own
    // folder without a proposed name.
    if (!fromFolderButton)
        chooser.SetPath(m_file->GetValue());
    if (chooser.ShowModal() == wxID_OK) {
        m_file->ChangeValue(chooser.GetPath());
        // ShowExport compares this with the path at Save: if the text is edited after picking, the
        // two differ and the question is asked there.
        m_chosenPath = Utf8(chooser.GetPath());
    }
    UpdateFileState();
}

// The name has day resolution in local time, so a second export on the same day proposes the same
// file and leads to the replace question.
std::string ParaFileDialog::ProposedExportPath()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char name[64] = {};
    std::strftime(name, sizeof name, "Settings_%Y-%m-%d.ini", &local);
    return (std::filesystem::path(Utils::GetBackupFolder()) / name).string();
}

void ParaFileDialog::AllowIcons(bool allowed)
{
    m_iconsAllowed = allowed;
    m_createIcon->Enable(allowed);
    // An empty text takes away the explanation once the button can be used.
    m_createIcon->SetToolTip(allowed ? wxString() : IconRightText());
}

wxString ParaFileDialog::IconRightText()
{
    return _("A desktop icon applies its settings at every start: creating one needs the right \"Machine "
             "Settings\".");
}

// Collects the files an icon of this name would replace, the archive first, and asks one question
// for all of them. With nothing to replace it returns true without asking.
bool ParaFileDialog::ReplaceIconAsked(const std::string& name, const std::string& archive)
{
    std::vector<std::string> existing = DesktopShortcut::ExistingFiles(name + ".lnk");
    std::error_code ec;
    // Looks at the entry itself rather than a link's target, so a link that points nowhere still
    // counts as existing.
    if (std::filesystem::exists(std::filesystem::symlink_status(archive, ec)))
        existing.insert(existing.begin(), archive);
    if (existing.empty())
        return true;
    wxString files;
    for (const std::string& file : existing)
        files += "\n" + wxString::FromUTF8(file);
    // "No" is preselected, so a quick Return keeps the existing icon.
    const bool replace =
        wxMessageBox(wxString::Format(_("A desktop icon named %s exists already:%s\n\nDo you want to replace it?"),
                                      wxString::FromUTF8(name), files),
                     _("Save Desktop Icon"), wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION, this) == wxYES;
    if (!replace)
        LogMessage(LogUserActions | LogMessageLevel, "Create icon %s: the existing icon is kept", name.c_str());
    return replace;
}

// Checks the right, the warning, the name and the replacement in that order, and writes nothing
// but the data folder before all have passed. Each refusal returns false and leaves the dialog
// open.
bool ParaFileDialog::CreateIcon()
{
    // Reached by a stale click as well: the right is checked here.
    if (!m_iconsAllowed) {
        LogMessage(LogUserActions | LogWarning, "Create icon refused: no right");
        wxMessageBox(IconRightText(), _("Save Desktop Icon"), wxOK | wxICON_ERROR, this);
        return false;
    }
    const wxString warning =
        _("You are about to create a desktop icon for a special\nconfiguration. This means that for every future "
          "restart\nof the software all parameters with the checkmarks set\nwill be overwritten with the current "
          "values. This can\nlead to serious crashes if, for example, offsets and\ntools are saved in the "
          "icon.\nSaving parameters to a desktop icon is only useful\nto reset parameters to a known state or to "
          "switch\nbetween multiple machine configurations.\nDO NOT use it to create a simple shortcut. "
          "Please\nuse a simple file link to the executable in this case.\nDo you want to proceed anyway?");
    if (wxMessageBox(warning, _("Desktop-Icon warning"), wxYES_NO | wxICON_WARNING, this) != wxYES)
        return false;
    wxBusyCursor busy;
    const std::string name = SectionBoxes::IconName(Utf8(m_iconName->GetValue()));
    // Shows the operator the name that will really be used, which may differ from the typed text.
    m_iconName->ChangeValue(wxString::FromUTF8(name));
    if (name.empty()) {
        wxMessageBox(_("Please provide a name for the icon"), _("Save Desktop Icon"), wxOK, this);
        m_iconName->SetFocus();
        return false;
    }
    // Refused before any file is touched, because a shortcut of this name would take the place of
    // the program's own entry.
    if (DesktopShortcut::IsProgramEntry(name + ".lnk")) {
        wxMessageBox(wxString::Format(_("%s is the name of the program's own menu entry.\nPlease choose another "
                                        "name for the icon."),
                                      wxString::FromUTF8(name)),
                     _("Save Desktop Icon"), wxOK | wxICON_ERROR, this);
        m_iconName->SetFocus();
        return false;
    }
    const std::string folder = Utils::GetUserDataFolder();
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    const std::string archive = folder + "/" + name + ".ini";
    const std::string displayName = Utf8(wxTheApp != nullptr ? wxTheApp->GetAppDisplayName() : wxString());
    // A name is one file name: a folder part would put the archive outside
    // the user data folder while the entry is named after its last part.
    const bool plainName = name.find('/') == std::string::npos;
    // A name with a folder part skips the question, since nothing will be written for it: the
    // chain below stops at plainName and the general failure message follows.
    if (plainName && !ReplaceIconAsked(name, archive))
        return false;
    std::vector<std::string> unwritten;
    // The order matters: the shortcut starts the program with this archive, so it is created only
    // after the archive has been written. A failed export therefore leaves no new shortcut
    // pointing to it.
    const bool ok = plainName && m_archive.Export(archive, GetSelectedSections(), ParameterArchive::Use::DesktopIcon) &&
                    CreateDesktopShortcut(name + ".lnk", Utils::GetExecutablePath(), displayName + " " + name,
                                          Utils::GetProgramFolder(), {archive}, &unwritten);
    // Files that could not be written are reported by name instead of with the general message
    // below.
    if (!unwritten.empty()) {
        ShowSaveFailure(this, unwritten, _("The desktop icon was not created."));
        return false;
    }
    wxMessageBox(ok ? _("Icon file created successfully") : _("Could not create icon file."), _("Save Desktop Icon"),
                 wxOK, this);
    return ok;
}
