#pragma once

#include "app/gui/HandlerFault.h"
#include "support/UpdateInstaller.h"

#include "app/gui/ProgramApp.h"

#include <memory>

class AppContext;
class AppStartup;
class TerminationWatch;

// The application object: runs the start, opens the main window and closes
// it cleanly on SIGTERM or SIGINT as well as through the window manager. It
// builds the application context, whose queue the start drains on the GUI
// thread, and drains its last messages at exit. Its toolkit set-up, the keys
// to the hot keys before any window sees them and the start's idle work are
// ProgramApp's, which in-process runs of the windows share.
class Dodizor2App : public ProgramApp {
public:
    Dodizor2App();
    ~Dodizor2App() override;

    bool OnInit() override;
    int OnExit() override;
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

    std::unique_ptr<AppContext> m_context; // built at start-up, before any window
    std::unique_ptr<AppStartup> m_startup;
    UpdateInstaller m_installer; // runs after everything else has shut down
    std::unique_ptr<TerminationWatch> m_termination;
    HandlerFault m_fault;
};
