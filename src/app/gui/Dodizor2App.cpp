#include "app/gui/Dodizor2App.h"

#include "app/AppContext.h"
#include "app/ParameterBackup.h"
#include "app/gui/AppStartup.h"
#include "app/gui/TerminationWatch.h"
#include "foundation/LogMessage.h"
#include "mainwindow/FrameMachine.h"
#include "mainwindow/gui/Dodizor2Frame.h"
#include "motion/BackEnd.h"
#include "parameters/GeneralSettings.h"
#include "parameters/gui/TreeFileDialog.h"
#include "toolpath/gui/GCodeGrafic.h"

#include <wx/log.h>
#include <wx/toplevel.h>
#include <wx/window.h>

#include <cstdio>

namespace {

// The main window wherever the start is: before it has handed the window over
// an exception must stop the same machine.
Dodizor2Frame* OpenMainWindow()
{
    for (wxWindow* top : wxTopLevelWindows)
        if (auto* frame = dynamic_cast<Dodizor2Frame*>(top); frame && !frame->IsBeingDeleted())
            return frame;
    return nullptr;
}

} // namespace

Dodizor2App::Dodizor2App()
    : m_fault([] {
          Dodizor2Frame* frame = OpenMainWindow();
          if (frame && frame->AttachedMachine().IsAttached())
              frame->AttachedMachine().Back().Break();
      })
{}

Dodizor2App::~Dodizor2App() = default;

bool Dodizor2App::OnInit()
{
    if (!ProgramApp::OnInit())
        return false;
    m_context = std::make_unique<AppContext>();

    // A termination signal closes the program as Quit does, also during the start
    // and where the power-off option refuses Quit to the operator.
    m_termination = std::make_unique<TerminationWatch>(
        [this] {
            // Called from the loop's signal source, where no handler guard is.
            try {
                // The main window, not a splash screen still standing.
                wxWindow* top = m_startup && m_startup->Frame() ? m_startup->Frame() : GetTopWindow();
                LogMessage(LogAlways, "termination signal: closing %s", top ? "the window" : "the loop");
                if (auto* frame = dynamic_cast<Dodizor2Frame*>(top))
                    frame->CloseOnSignal();
                else if (top)
                    top->Close();
                else
                    ExitMainLoop();
            } catch (...) {
                m_fault.OnCaught();
            }
        },
        [this] { return IsMainLoopRunning(); });

    AppStartup::Options options;
    if (argc > 1)
        options.argument = argv[1].utf8_string();
    options.installer = &m_installer;
    m_startup = std::make_unique<AppStartup>(*m_context, options);
    ProvideServices();
    if (!m_startup->Run()) {
        m_startup.reset();
        return false;
    }

    std::fprintf(stderr, "Dodizor2 started\n");
    return true;
}

void Dodizor2App::ProvideServices()
{
    AppStartup& startup = *m_startup;
    startup.ProvideFirstStartDialog();
    startup.ProvideMainWindowServices();
}

bool Dodizor2App::OnExceptionInMainLoop()
{
    return m_fault.OnCaught();
}

void Dodizor2App::ProcessPendingEvents()
{
    // Each failed call is taken off the queue before it runs: the rest still run.
    for (;;) {
        try {
            wxApp::ProcessPendingEvents();
            return;
        } catch (...) {
            m_fault.OnCaught();
        }
    }
}

bool Dodizor2App::ProcessIdle()
{
    try {
        return wxApp::ProcessIdle();
    } catch (...) {
        m_fault.OnCaught();
        // No immediate retry: a handler that fails every time would only fail again.
        return false;
    }
}

void Dodizor2App::OnUnhandledException()
{
    // Out of the main loop (start or end): nothing left to keep running.
    LogMessage(LogAlways | LogError, "unexpected error: %s", HandlerFault::Describe().c_str());
}

int Dodizor2App::OnExit()
{
    if (m_startup)
        m_startup->DrainMessages();
    m_startup.reset(); // writes "end of log" last
    m_termination.reset();
    std::fprintf(stderr, "Dodizor2 stopped\n");
    std::string error;
    if (const int status = m_installer.RunAfterShutdown(error); status != 0)
        std::fprintf(stderr, "update install failed (%d) %s\n", status, error.c_str());
    return wxApp::OnExit();
}
