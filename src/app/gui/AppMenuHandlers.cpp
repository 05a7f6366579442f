/*
 * Connects the main window's menus to the About dialog, the language choice and the list of recent
 * files. Install creates the handlers and binds the menu items, while the constructor adds the
 * submenu and links it with the window's loading in both directions. The language choice edits a
 * copy of the general settings and stores it only after the user has confirmed.
 */
#include "app/gui/AppMenuHandlers.h"

#include "app/AppContext.h"
#include "app/ParameterBackup.h"
#include "app/ProgramInfo.h"
#include "app/gui/AboutDialog.h"
#include "app/gui/LanguageLoader.h"
#include "app/gui/RecentFilesMenu.h"
#include "foundation/LogMessage.h"
#include "mainwindow/OperatorInputGate.h"
#include "mainwindow/gui/Dodizor2Frame.h"
#include "mainwindow/gui/MainMenuBar.h"
#include "parameters/GeneralSettings.h"
#include "parameters/ParaFile.h"
#include "parameters/TableFiles.h"
#include "widgets/gui/SaveFailure.h"

#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/textctrl.h>

std::shared_ptr<AppMenuHandlers> AppMenuHandlers::Install(Dodizor2Frame& frame, AppContext& context,
                                                          LanguageLoader& language)
{
    auto handlers = std::make_shared<AppMenuHandlers>(frame, context, language);
    MainMenuBar& menus = frame.Menus();
    // Each lambda holds a shared pointer, so the handlers live on after the caller drops the
    // returned one.
    menus.Bind(MainMenuBar::Item::About, [handlers] { handlers->OnAbout(); });
    menus.Bind(MainMenuBar::Item::Language, [handlers] { handlers->OnLanguage(); });
    frame.UseParameterArchive(context.Backup().Archive());
    return handlers;
}

AppMenuHandlers::AppMenuHandlers(Dodizor2Frame& frame, AppContext& context, LanguageLoader& language)
    : m_frame(frame), m_context(context), m_language(language)
{
    m_recent = new RecentFilesMenu(frame, context.Gui(), GuiSettingsFile);
    frame.Menus().FileMenu()->Insert(1, wxID_ANY, _("Recent files"), m_recent);
    // Choosing an entry loads the file through the frame, and the listener below then gets the
    // path of a loaded program to add to the list.
    m_recent->SetLoadCallback([&frame](const std::string& path) { frame.LoadNcFile(path); });
    frame.SetLoadListener([recent = m_recent](const std::string& path) { recent->AddFile(path); });
}

void AppMenuHandlers::OnAbout()
{
    LogMessage(19, "UserAction: About");
    AboutDialog about(&m_frame);
    about.VersionField()->SetValue(ProgramInfo::Version);
    about.ShowModal();
}

void AppMenuHandlers::OnLanguage()
{
    LogMessage(19, "UserAction: MenuLanguage");
    if (m_frame.RefuseWhenBusy())
        return;
    // Lasts until the function returns, so it spans the language dialog and the message boxes
    // after it.
    OperatorInputGate::Section modal(m_frame.Inputs());
    // A copy, so a cancelled choice leaves the settings in use as they were.
    GeneralSettings settings = *m_context.Settings().Current()->general;
    const wxString caption = wxString::Format(_("%s translation"), ProgramInfo::Name);
    if (!m_language.Choose(nullptr, caption.utf8_string(), settings.Language))
        return;
    // The language has already been chosen here, so a failed save is told as a choice that holds
    // until the program ends, and the success message is skipped.
    if (!m_context.Settings().ApplyGeneralSettings(settings, ParameterTableFile)) {
        ShowSaveFailure(&m_frame, {ParameterTableFile.GetName()},
                        _("The new language holds for the windows opened until the program ends."));
        return;
    }
    wxMessageBox(_("The language has been changed. However, text in\nopen windows won't be updated until the next\n"
                   "restart of the software."),
                 _("Language selection"), wxOK | wxCENTRE, &m_frame);
}
