#include "app/gui/Dodizor2App.h"

#include "mainwindow/gui/Dodizor2Frame.h"

#include <atomic>
#include <csignal>
#include <cstdio>

namespace {

std::atomic<bool> g_stopRequested{false};

extern "C" void OnStopSignal(int)
{
    g_stopRequested.store(true);
}

} // namespace

bool Dodizor2App::OnInit()
{
    if (!wxApp::OnInit())
        return false;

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

int Dodizor2App::OnExit()
{
    m_signalPoll.Stop();
    std::fprintf(stderr, "Dodizor2 stopped\n");
    return wxApp::OnExit();
}
