#pragma once

#include "app/gui/HandlerFault.h"
#include "support/UpdateInstaller.h"

#include <wx/app.h>

#include <memory>

class AppContext;
class AppStartup;
class TerminationWatch;

// The application object: runs the start, opens the main window and closes
// it cleanly on SIGTERM or SIGINT as well as through the window manager. It
// builds the application context, whose queue the start drains on the GUI
// thread, and drains its last messages at exit. Keys
// go to the hot keys before any window sees them.
class Dodizor2App : public wxApp {
public:
    Dodizor2App();
    ~Dodizor2App() override;

    bool OnInit() override;
    int OnExit() override;
    int FilterEvent(wxEvent& event) override;
    void OnEventLoopEnter(wxEventLoopBase* loop) override;
    // An exception out of a handler stops the machine and is reported; the
    // program goes on.
    bool OnExceptionInMainLoop() override;
    void OnUnhandledException() override;
    // Deferred calls, queued events and the application's own idle work run
    // outside the handlers the toolkit guards: the same fault handling here.
    void ProcessPendingEvents() override;
    bool ProcessIdle() override;

    // Null before OnInit and after a start that ended early.
    AppStartup* Startup() const { return m_startup.get(); }

private:
    // The start-up services this program fills in.
    void ProvideServices();
    void OnIdle(wxIdleEvent& event);

    std::unique_ptr<AppContext> m_context; // built at start-up, before any window
    std::unique_ptr<AppStartup> m_startup;
    UpdateInstaller m_installer; // runs after everything else has shut down
    std::unique_ptr<TerminationWatch> m_termination;
    HandlerFault m_fault;
};
