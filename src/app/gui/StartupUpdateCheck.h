#pragma once

#include "support/UpdateCheck.h"

#include <functional>

class AppContext;
class Dodizor2Frame;
class UpdateInstaller;

// The update check of the start: run on a worker once the main window is
// open; a newer verified listing entry is offered through the window's Help
// menu and named in its message list. A failed check offers nothing.
class StartupUpdateCheck {
public:
    // window: the main window, null once it is gone.
    StartupUpdateCheck(AppContext& context, UpdateInstaller& installer, std::function<Dodizor2Frame*()> window);
    void Start();

private:
    AppContext& m_context;
    UpdateInstaller& m_installer;
    std::function<Dodizor2Frame*()> m_window;
    UpdateCheck m_check;
};
