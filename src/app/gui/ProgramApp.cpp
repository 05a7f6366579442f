#include "app/gui/ProgramApp.h"

#include "app/ProgramInfo.h"

#include <wx/log.h>

bool ProgramApp::OnInit()
{
    // The toolkit's asserts would stop an operator's machine with a dialog.
    wxSetAssertHandler(nullptr);
    wxLog::SetLogLevel(wxLOG_Info);
    // Idle and update-UI events go only to the windows that ask for them:
    // sent to every control of the main window after each timer tick, they
    // cost an idle window more than all its own work. A window with an idle
    // handler sets wxWS_EX_PROCESS_IDLE.
    wxIdleEvent::SetMode(wxIDLE_PROCESS_SPECIFIED);
    wxUpdateUIEvent::SetMode(wxUPDATE_UI_PROCESS_SPECIFIED);
    // Titles and the desktop icon's description name the product, not the binary.
    SetAppDisplayName(ProgramInfo::Name);
    Bind(wxEVT_IDLE, &ProgramApp::OnIdle, this);
    return true;
}

int ProgramApp::FilterEvent(wxEvent& event)
{
    return m_client ? m_client->FilterEvent(event) : Event_Skip;
}

void ProgramApp::OnEventLoopEnter(wxEventLoopBase* loop)
{
    wxApp::OnEventLoopEnter(loop);
    if (m_client)
        m_client->EventLoopEntered();
}

void ProgramApp::OnIdle(wxIdleEvent& event)
{
    event.Skip();
    if (m_client)
        m_client->Idle(event);
}

void ProgramApp::Attach(Client& client)
{
    if (auto* app = dynamic_cast<ProgramApp*>(wxApp::GetInstance()))
        app->m_client = &client;
}

void ProgramApp::Detach(const Client& client)
{
    if (auto* app = dynamic_cast<ProgramApp*>(wxApp::GetInstance()); app && app->m_client == &client)
        app->m_client = nullptr;
}
