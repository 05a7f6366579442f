#include "app/gui/Dodizor2App.h"

#include "app/AppContext.h"
#include "foundation/Folders.h"
#include "foundation/LogMessage.h"
#include "mainwindow/gui/Dodizor2Frame.h"
#include "users/UserManagement.h"
#include "users/gui/WxUserPrompt.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <variant>

namespace {

std::atomic<bool> g_stopRequested{false};

extern "C" void OnStopSignal(int)
{
    g_stopRequested.store(true);
}

} // namespace

Dodizor2App::Dodizor2App() = default;

Dodizor2App::~Dodizor2App() = default;

bool Dodizor2App::OnInit()
{
    if (!wxApp::OnInit())
        return false;
    m_context = std::make_unique<AppContext>();

    struct sigaction sa = {};
    sa.sa_handler = OnStopSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);

    m_frame = new Dodizor2Frame(nullptr);
    m_frame->Show();
    SetTopWindow(m_frame);

    // Signals only set a flag; the close runs here on the GUI thread.
    m_signalPoll.Bind(wxEVT_TIMER, &Dodizor2App::OnSignalPoll, this);
    m_signalPoll.Start(100);

    m_uiDrain.Bind(wxEVT_TIMER, &Dodizor2App::OnUiDrain, this);
    m_uiDrain.Start(50);

    // The last step of the start: who works at this machine.
    m_userPrompt = std::make_unique<WxUserPrompt>(m_frame);
    UserManagement& users = m_context->Users();
    users.SetPrompt(m_userPrompt.get());
    users.Open(Utils::GetConfigFolder());
    users.LoginAtStartup();

    std::fprintf(stderr, "Dodizor2 started\n");
    return true;
}

void Dodizor2App::OnSignalPoll(wxTimerEvent&)
{
    if (!g_stopRequested.load())
        return;
    m_signalPoll.Stop();
    if (wxWindow* top = GetTopWindow())
        top->Close(true);
    else
        ExitMainLoop();
}

void Dodizor2App::OnUiDrain(wxTimerEvent&)
{
    DrainUiMessages();
}

void Dodizor2App::DrainUiMessages()
{
    m_context->UiMessages().Drain([this](UiMessage& message) { Handle(message); });
}

// No window shows these yet: they are logged, and finished jobs completed.
void Dodizor2App::Handle(UiMessage& message)
{
    if (const auto* job = std::get_if<JobFinished>(&message)) {
        job->Complete();
    } else if (const auto* text = std::get_if<ParameterMessage>(&message)) {
        LogMessage(LogAlways | LogWarning, "%s: %s", text->title.c_str(), text->text.c_str());
    } else if (const auto* tool = std::get_if<ToolOffsetChanged>(&message)) {
        LogMessage(Log3DGraphics | LogVerbose, "tool %d orientation %g %g %g", tool->tool, tool->vector.x,
                   tool->vector.y, tool->vector.z);
    }
}

int Dodizor2App::OnExit()
{
    m_signalPoll.Stop();
    m_uiDrain.Stop();
    m_context->Users().SetPrompt(nullptr);
    DrainUiMessages();
    std::fprintf(stderr, "Dodizor2 stopped\n");
    return wxApp::OnExit();
}
