#pragma once

#include "foundation/UiMessageQueue.h"

#include <wx/app.h>
#include <wx/timer.h>

class Dodizor2Frame;

// The application object: opens the main window and closes it cleanly on
// SIGTERM or SIGINT as well as through the window manager. It owns the queue
// through which the core's threads report to the GUI and drains it here, on
// the GUI thread.
class Dodizor2App : public wxApp {
public:
    bool OnInit() override;
    int OnExit() override;

private:
    void OnSignalPoll(wxTimerEvent& event);
    void OnUiDrain(wxTimerEvent& event);
    void DrainUiMessages();
    void Handle(UiMessage& message);

    Dodizor2Frame* m_frame = nullptr;
    wxTimer m_signalPoll;
    UiMessageQueue m_uiMessages;
    wxTimer m_uiDrain;
};
