#include "mainwindow/gui/SettingsArchiveMenu.h"

#include "coordinates/WorkOffsetTarget.h"
#include "foundation/LogMessage.h"
#include "mainwindow/OperatorInputGate.h"
#include "mainwindow/gui/MainMenuBar.h"
#include "mainwindow/gui/MenuHost.h"
#include "mainwindow/gui/MenuRights.h"
#include "parameters/GeneralSettings.h"
#include "parameters/GuiParameters.h"
#include "parameters/ParameterArchive.h"
#include "parameters/ParameterMessageBox.h"
#include "parameters/ParameterSections.h"
#include "parameters/SectionBoxes.h"
#include "parameters/TableFiles.h"
#include "parameters/gui/ParaFileDialog.h"
#include "widgets/gui/DontAnoyMsgBox.h"
#include "widgets/gui/SaveFailure.h"

#include <wx/intl.h>
#include <wx/msgdlg.h>

SettingsArchiveMenu::SettingsArchiveMenu(MenuHost& host, MainMenuBar& menus) : m_host(host), m_menus(menus)
{}

void SettingsArchiveMenu::Bind(ParameterArchive& archive)
{
    m_archive = &archive;
    // Program paths an archive brings are taken only when the operator agrees.
    const std::weak_ptr<bool> alive = m_alive;
    archive.SetPathQuestion([this, alive](const std::string& key, const std::string& path) {
        if (alive.expired())
            return false;
        return wxMessageBox(wxString::Format(_("The archive sets %s to\n%s\nDo you want to take this program?"),
                                             wxString::FromUTF8(key), wxString::FromUTF8(path)),
                            _("Import settings"), wxYES_NO | wxNO_DEFAULT | wxCENTRE, &m_host.Window()) == wxYES;
    });
    // Module addresses from an archive would disconnect the modules in use:
    // the operator decides; No keeps the connected modules.
    archive.SetModuleQuestion([this, alive] {
        if (alive.expired())
            return false;
        return wxMessageBox(_("The file to import includes hardware module addresses.\nLoading them will disconnect "
                              "the current modules. Are\nyou sure you want to do that?\n(Choosing NO will keep the "
                              "connected modules)"),
                            _("Import Parameters"), wxYES_NO | wxCENTRE, &m_host.Window()) == wxYES;
    });
    // The File menu's import right alone does not let a user change what
    // the configuration dialogs guard.
    archive.SetSectionGate([this, alive](int flag) {
        if (alive.expired())
            return true;
        const int right = MenuRights::RightOfSection(flag);
        return right == 0 || m_host.HasRight(right);
    });
    m_menus.Bind(MainMenuBar::Item::ExportSettings, [this] { OnExport(); });
    m_menus.Bind(MainMenuBar::Item::ImportSettings, [this] { OnImport(); });
}

void SettingsArchiveMenu::SaveGuiRecord()
{
    if (!TheGuiParameters().Save(GuiSettingsFile) && GuiSettingsFile.IsOpened())
        ShowSaveFailure(&m_host.Window(), {GuiSettingsFile.GetName()},
                        _("The file path is remembered until the program ends."));
}

void SettingsArchiveMenu::OnExport()
{
    LogMessage(19, "UserAction: MenuExport");
    if (m_host.RefuseWhenBusy())
        return;
    OperatorInputGate::Section modal(m_host.Inputs());
    // The export holds the jog settings the window uses now.
    if (TheGeneralSettings()->SaveJogSettings) {
        m_host.StoreJogSettings();
        SaveGuiRecord();
    }
    ParaFileDialog dialog(&m_host.Window(), *m_archive, TheGuiParameters());
    // An icon's archive is applied at every start through it.
    dialog.AllowIcons(m_host.HasRight(MenuRights::ConfigMachine));
    dialog.ShowExport(ParameterSections::All);
    // The export path and the full-backup flag live in the GUI record.
    SaveGuiRecord();
}

void SettingsArchiveMenu::OnImport()
{
    LogMessage(19, "UserAction: MenuImport");
    if (m_host.RefuseWhenBusy())
        return;
    OperatorInputGate::Section modal(m_host.Inputs());
    ParameterArchive& archive = *m_archive;
    {
        ParaFileDialog dialog(&m_host.Window(), archive, TheGuiParameters());
        const bool imported = dialog.ShowImport();
        SaveGuiRecord();
        if (!imported)
            return;
    }
    // The dialog keeps the path it imported.
    TakeUpImport(TheGuiParameters().exportParaPath);
}

void SettingsArchiveMenu::ImportNamedAtStart(const std::string& path)
{
    LogMessage(LogUserActions | LogMessageLevel, "import of the archive named at start: %s", path.c_str());
    // As File > Import Settings: axis parameters, the I/O mapping and the
    // homing never change under a moving machine.
    if (m_host.RefuseWhenBusy()) {
        m_host.Print(wxString::Format(_("The settings archive %s was not imported: the machine is busy."),
                                      wxString::FromUTF8(path))
                         .utf8_string());
        return;
    }
    OperatorInputGate::Section modal(m_host.Inputs());
    // The user may not import at all: nothing of it is taken, and what it
    // carries is named as refused.
    if (!m_host.HasRight(MenuRights::ImportSettings)) {
        ListRefused(path, {_("all settings of the archive").utf8_string()});
        return;
    }
    // Module addresses ride in the machine and I/O sections, which need the
    // same right and are named by themselves when refused.
    int sections = ParameterSections::All;
    if (!m_host.HasRight(MenuRights::RightOfSection(ParameterSections::ModuleAddresses)))
        sections &= ~ParameterSections::ModuleAddresses;
    // Asked about module addresses only when the archive carries some: not
    // at every start through a desktop icon.
    if ((SectionBoxes::SectionsInFile(path) & ParameterSections::ModuleAddresses) == 0)
        sections &= ~ParameterSections::ModuleAddresses;
    if (!m_archive->Import(path, sections)) {
        const wxString text = wxString::Format(
            _("The settings archive %s could not be read; nothing of it was imported."), wxString::FromUTF8(path));
        m_host.Print(text.utf8_string());
        wxMessageBox(text, _("Import settings"), wxOK | wxICON_ERROR, &m_host.Window());
        return;
    }
    TakeUpImport(path);
}

void SettingsArchiveMenu::ListRefused(const std::string& path, const std::vector<std::string>& names)
{
    // Named as the import dialog's boxes name them.
    wxString sections;
    for (const std::string& name : names) {
        // Module addresses have no section of their own: the archive names them so.
        const int flag =
            name == "ModuleAddresses" ? ParameterSections::ModuleAddresses : ParameterSections::GetSectionFlag(name);
        const char* label = SectionBoxes::LabelOfSection(flag);
        if (name == ParameterArchive::ExternalEditor)
            sections << "\n" << _("External editor (needs the right \"Machine Settings\")");
        else if (name == ParameterArchive::RemoteSupportServer)
            sections << "\n" << _("Remote support server (needs the right \"Machine Settings\")");
        else
            sections << "\n" << (label != nullptr ? wxGetTranslation(label) : wxString::FromUTF8(name));
    }
    const wxString text =
        wxString::Format(_("These settings were not imported: you have no rights to change them.%s"), sections);
    m_host.Print(wxString::Format(_("Settings archive %s:"), wxString::FromUTF8(path)).utf8_string());
    m_host.Print(text.utf8_string());
    wxMessageBox(text, _("Import settings"), wxOK | wxICON_WARNING, &m_host.Window());
}

void SettingsArchiveMenu::TakeUpImport(const std::string& path)
{
    ParameterArchive& archive = *m_archive;
    // What arrived is named in the message list, each carried file by name.
    wxString taken;
    for (const int flag : ParameterSections::ExportOrder)
        if ((archive.GetImportedSections() & flag) != 0)
            taken << (taken.empty() ? "" : ", ") << wxString::FromUTF8(ParameterSections::GetSectionName(flag));
    if (!taken.empty())
        m_host.Print(
            wxString::Format(_("Settings imported from %s: %s"), wxString::FromUTF8(path), taken).utf8_string());
    for (const ParameterArchive::Carried& file : archive.CarriedFiles())
        m_host.Print(wxString::Format(file.flag == ParameterSections::Macros ? _("Macro file imported: %s")
                                                                             : _("Icon file imported: %s"),
                                      wxString::FromUTF8(file.name))
                         .utf8_string());
    if (!archive.RefusedSections().empty())
        ListRefused(path, archive.RefusedSections());
    if (!archive.UnsavedSections().empty()) {
        wxString sections;
        for (const std::string& name : archive.UnsavedSections())
            sections << "\n" << wxString::FromUTF8(name);
        wxMessageBox(wxString::Format(_("These imported settings are in use but could not be saved:%s\nTheir files "
                                        "keep what they held before; the settings are lost at the next start."),
                                      sections),
                     wxGetTranslation(SaveFailedTitle), wxOK | wxICON_ERROR, &m_host.Window());
    }
    if (archive.ImportedMachineParameters() || (archive.GetImportedSections() & ParameterSections::IoMapping) != 0)
        m_host.MachineConfigChanged((archive.GetImportedSections() & ParameterSections::ModuleAddresses) != 0);
    if (archive.ImportedOffsets()) {
        // The machine state holds the offset in use as it was selected: it
        // takes the imported one, so that the read-out, the preview and the
        // next move agree with the table.
        WorkOffsetTarget& offsets = m_host.Offsets();
        offsets.SelectOffset(offsets.CurrentOffset());
        m_host.OffsetsChanged();
    }
    if ((archive.GetImportedSections() & ParameterSections::Hotkeys) != 0)
        m_host.UpdateFunctionButtons();
    // The window takes the imported GUI settings as it takes the dialog's:
    // tool tips, the power button and the remote-support server.
    if ((archive.GetImportedSections() & ParameterSections::GuiParameters) != 0)
        m_host.GuiSettingsChanged();
    if (archive.ImportedMacros()) {
        m_host.LoadProgram(m_host.CurrentProgram(), {});
        m_host.UserMacrosChanged();
    } else if (archive.ImportedOffsets() || archive.ImportedToolList())
        m_host.RebuildPreview();
    if (archive.ImportedToolList())
        ShowDontAnoyMsgBox(_("A new tool list has been loaded. Changes to the\ntool currently in the spindle (if any) "
                             "will not\ntake place until the next tool change."),
                           _("Important information"), 3, wxOK, &m_host.Window());
    if (archive.ImportedUserVariables()) {
        const wxString text = TheGeneralSettings()->ToolChangeMode == 1
                                  ? _("To avoid unexpected behaviour of the automatic\ntool changer or crashes because "
                                      "of wrong tool\nlength or diameter the values of tool related\nvariables "
                                      "(#900..#950) have been preserved. If\nyou wish to update these variables, "
                                      "please\nperform a tool change.")
                                  : _("To avoid crashes because of wrong tool length\nor diameter the values of tool "
                                      "related\nvariables (#900..#950) have been preserved. If\nyou wish to update "
                                      "these variables, please\nperform a tool change.");
        ShowDontAnoyMsgBox(text, _("Important information"), 4, wxOK, &m_host.Window());
    }
}
