/*
 * Gathers the server and update settings, starts the check, and on a result passes the chosen
 * version to the Help menu and prints it.
 */
#include "app/gui/StartupUpdateCheck.h"

#include "app/AppContext.h"
#include "app/ProgramInfo.h"
#include "foundation/Print.h"
#include "mainwindow/gui/Dodizor2Frame.h"
#include "mainwindow/gui/HelpMenuHandlers.h"
#include "parameters/GeneralSettings.h"
#include "parameters/GuiParameters.h"

#include <wx/intl.h>

StartupUpdateCheck::StartupUpdateCheck(AppContext& context, UpdateInstaller& installer,
                                       std::function<Dodizor2Frame*()> window)
    : m_context(context), m_installer(installer), m_window(std::move(window)), m_check(context.UiMessages())
{}

void StartupUpdateCheck::Start()
{
    ProgUpdate::Settings settings;
    settings.server.baseUrl = m_context.Gui().updateServer;
    settings.server.caFile = m_context.Gui().updateCaFile;
    settings.updateType = m_context.Settings().Current()->general->UpdateType;
    settings.appName = ProgramInfo::Name;
    // With no usable installed version, the check compares against 0.
    const int installed = UpdateSelection::InstalledVersion(ProgramInfo::Version).value_or(0);
    // Settings and version are captured by value, since the locals of Start may be gone when the
    // outcome arrives.
    m_check.Start(settings, installed, [this, settings, installed](const UpdateCheck::Outcome& outcome) {
        // Fetched only now, because the window may have closed during the check.
        Dodizor2Frame* frame = m_window();
        if (!outcome.choice || !frame)
            return;
        frame->HelpMenu().OfferUpdate({settings, *outcome.choice, installed}, m_installer);
        // Versions are counted in hundredths: 512 is shown as 5.12.
        Print(
            wxString::Format(_("New Update available, Version: %.2f."), outcome.choice->version / 100.0).utf8_string());
    });
}
