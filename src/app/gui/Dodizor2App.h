#pragma once

#include "foundation/UiMessageQueue.h"

#include <wx/app.h>
#include <wx/timer.h>

#include <memory>

class AppContext;
class Dodizor2Frame;
class WxUserPrompt;

// The application object: opens the main window and closes it cleanly on
// SIGTERM or SIGINT as well as through the window manager. It builds the
// application context and drains the context's queue, through which the
// core's threads report to the GUI, here on the GUI thread.
class Dodizor2App : public wxApp {
public:
    Dodizor2App();
    ~Dodizor2App() override;

    bool OnInit() override;
    int OnExit() override;

private:
    void OnSignalPoll(wxTimerEvent& event);
    void OnUiDrain(wxTimerEvent& event);
    void DrainUiMessages();
    void Handle(UiMessage& message);

    std::unique_ptr<AppContext> m_context; // built at start-up, before any window
    Dodizor2Frame* m_frame = nullptr;
    std::unique_ptr<WxUserPrompt> m_userPrompt;
    wxTimer m_signalPoll;
    wxTimer m_uiDrain;
};
